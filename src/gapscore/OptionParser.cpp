// SPDX-License-Identifier: GPL-3.0-or-later
#include "gapscore/OptionParser.h"

#include <algorithm>

namespace {

// The help's option lines are at most this wide, the names indented by two spaces.
constexpr std::size_t HelpWidth = 80;
constexpr std::string_view HelpIndent = "  ";

std::string NamesText(const OptionDefinition& definition) {
    std::string text;
    for (const std::string& name : definition.names) {
        if (!text.empty())
            text += ", ";
        text += (name.size() == 1 ? "-" : "--") + name;
    }
    if (definition.TakesValue())
        text += " <" + definition.valueName + ">";
    return text;
}

// Splits text into lines at spaces: the first of at most firstWidth characters, the others of
// at most width (a longer word is a line of its own).
std::vector<std::string> Wrapped(const std::string& text, std::size_t firstWidth,
                                 std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::size_t lineWidth = lines.empty() ? firstWidth : width;
        if (!line.empty() && line.size() + 1 + word.size() > lineWidth) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

class OptionReader {
public:
    OptionReader(const std::vector<std::string>& words,
                 const std::vector<OptionDefinition>& definitions)
        : words_(words), definitions_(definitions), options_(definitions.size()) {}

    OptionParseResult Read() {
        bool onlyArguments = false;
        for (next_ = 0; next_ < words_.size();) {
            const std::string& word = words_[next_++];
            if (onlyArguments || word.size() < 2 || word.front() != '-')
                options_.arguments_.push_back(word); // "-" alone too
            else if (word == "--")
                onlyArguments = true;
            else
                ReadOption(word, word.starts_with("--") ? 2 : 1);
        }
        return {std::move(options_), ErrorText()};
    }

private:
    void ReadOption(const std::string& word, std::size_t dashes) {
        const std::size_t assign = word.find('=');
        const std::string name =
            word.substr(dashes, assign == std::string::npos ? std::string::npos : assign - dashes);
        const auto option = Find(name);
        if (!option) {
            unknown_.push_back(name);
            return;
        }
        options_.namesFound_.push_back(name);
        auto& value = options_.values_[*option];
        if (!value)
            value.emplace();
        if (!definitions_[*option].TakesValue()) {
            if (assign != std::string::npos)
                error_ = "Unexpected value after '" + word.substr(0, assign) + "'.";
        } else if (assign != std::string::npos) {
            *value = word.substr(assign + 1);
        } else if (next_ < words_.size()) {
            *value = words_[next_++];
        } else {
            error_ = "Missing value after '" + word + "'.";
        }
    }

    std::optional<std::size_t> Find(const std::string& name) const {
        for (std::size_t i = 0; i < definitions_.size(); ++i) {
            const auto& names = definitions_[i].names;
            if (std::find(names.begin(), names.end(), name) != names.end())
                return i;
        }
        return std::nullopt;
    }

    // The last error of a value; otherwise the unknown options, all of them.
    std::string ErrorText() const {
        if (!error_.empty())
            return error_;
        if (unknown_.size() == 1)
            return "Unknown option '" + unknown_.front() + "'.";
        if (unknown_.empty())
            return {};
        std::string text = "Unknown options: ";
        for (std::size_t i = 0; i < unknown_.size(); ++i)
            text += (i == 0 ? "" : ", ") + unknown_[i];
        return text + ".";
    }

    const std::vector<std::string>& words_;
    const std::vector<OptionDefinition>& definitions_;
    ParsedOptions options_;
    std::size_t next_ = 0;
    std::vector<std::string> unknown_;
    std::string error_;
};

OptionParseResult ParseOptions(const std::vector<std::string>& words,
                               const std::vector<OptionDefinition>& definitions) {
    return OptionReader(words, definitions).Read();
}

std::string OptionsHelpText(const std::vector<OptionDefinition>& definitions) {
    // The names' column is one wider than the longest names, then a space; the descriptions
    // fill the rest of the line, the first line of each one character short of it (the
    // help's layout since its first version).
    std::size_t namesWidth = 0;
    for (const OptionDefinition& definition : definitions)
        if (!definition.description.empty())
            namesWidth = std::max(namesWidth, NamesText(definition).size() + 1);
    const std::size_t descriptionWidth = HelpWidth - HelpIndent.size() - namesWidth - 1;

    std::string text = "Options:\n";
    for (const OptionDefinition& definition : definitions) {
        if (definition.description.empty())
            continue;
        std::string names = NamesText(definition);
        for (const std::string& line :
             Wrapped(definition.description, descriptionWidth - 1, descriptionWidth)) {
            names.resize(namesWidth, ' ');
            text.append(HelpIndent).append(names).append(1, ' ').append(line).append(1, '\n');
            names.clear();
        }
    }
    return text;
}
