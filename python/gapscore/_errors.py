# SPDX-License-Identifier: GPL-3.0-or-later
"""The exceptions and the warning of gapscore."""
from __future__ import annotations

from typing import Optional


class GapscoreError(ValueError):
    """An analysis that gave no result; its message is the program's own."""


class FieldRefusedError(GapscoreError):
    """A field refused by its check, as the worksheet refuses it (exit status 2 of --report).

    ``field`` names the first refused field by the batch's column name ("sd_x", "r", ...).
    """

    def __init__(self, message: str, field: Optional[str] = None) -> None:
        super().__init__(message)
        self.field = field


class AnalysisError(GapscoreError):
    """The analysis cannot be computed for these values (exit status 1 of --report)."""


class ReportWarning(UserWarning):
    """A warning the report meets on the way ("Too many steps"); --report writes it to
    standard error and goes on."""
