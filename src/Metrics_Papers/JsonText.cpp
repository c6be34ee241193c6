// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/JsonText.h"

std::string JsonString(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            json += "\\u00";
            json += hex[byte >> 4];
            json += hex[byte & 0xF];
        } else {
            json += c;
        }
    }
    return json + '"';
}

std::string JsonArray(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            json += ',';
        json += JsonString(texts[i]);
    }
    return json + ']';
}

std::string JsonMember(std::string_view name, std::string_view text) {
    std::string json = JsonString(name);
    json += ':';
    json += JsonString(text);
    return json;
}
