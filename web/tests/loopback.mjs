// SPDX-License-Identifier: GPL-3.0-or-later
// A free TCP port on the loopback interface, for a browser driver started by a test or a script.
import { createServer } from 'node:net';

export function freeLoopbackPort() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}
