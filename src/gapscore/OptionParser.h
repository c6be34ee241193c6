// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a command line into options, their values and the arguments that belong to no option,
// by the rules gapscore's command line has always followed (those of Qt's QCommandLineParser
// with single-dash words read as long options), so that every command line keeps its meaning
// and every refusal its words:
// - "--name" and "-name" are the same option; "-" alone is an argument (standard input);
//   "--" alone makes every later word an argument.
// - An option that takes a value takes it after "=" ("--batch=f.csv") or as the next word,
//   whatever that word looks like ("--controls -1,..."); one that takes none refuses "=".
// - Reading goes on after an unknown option, so that the refusal names every unknown one.
// - Options may come after arguments; a repeated option keeps its last value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct OptionDefinition {
    std::vector<std::string> names; // without dashes: {"h", "help"}
    std::string valueName;          // as the help shows it; empty: the option takes no value
    std::string description;        // empty: not shown in the help

    bool TakesValue() const { return !valueName.empty(); }
};

class ParsedOptions {
public:
    explicit ParsedOptions(std::size_t optionCount) : values_(optionCount) {}

    bool IsSet(std::size_t option) const { return values_[option].has_value(); }
    // The option's last value; empty when it is not set or takes none.
    std::string Value(std::size_t option) const { return values_[option].value_or(std::string()); }
    // Every option name met, as written (without dashes), in order.
    const std::vector<std::string>& NamesFound() const { return namesFound_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }

private:
    friend class OptionReader;
    std::vector<std::optional<std::string>> values_; // the last value; "" for one that takes none
    std::vector<std::string> namesFound_;
    std::vector<std::string> arguments_;
};

// What ParseOptions makes of a command line: the options, or why it cannot be read
// ("Unknown option 'x'.", "Missing value after '--batch'.").
struct OptionParseResult {
    ParsedOptions options;
    std::string error; // empty when the command line was read
};

// words: the command line without the program's name.
OptionParseResult ParseOptions(const std::vector<std::string>& words,
                               const std::vector<OptionDefinition>& definitions);

// The "Options:" part of the help: each shown option's names, padded to one column, and its
// description wrapped beside them within 79 columns.
std::string OptionsHelpText(const std::vector<OptionDefinition>& definitions);
