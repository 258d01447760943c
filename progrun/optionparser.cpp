/*
 * Parses command-line arguments into per-option flags and values. addOption grows three parallel
 * vectors (options, values, set flags) by one entry, and the returned index addresses all three.
 * parse walks the arguments with a Cursor that takeValue may advance past a value it consumes.
 * parseLong and parseShortGroup look names up through registerFound, which records an unknown name
 * instead of stopping. The last value error goes to m_error and every unknown name to m_unknown;
 * errorText reports the former before the latter.
 */
#include "optionparser.h"

#include "utf8text.h"

namespace {

// The length in bytes of the character that starts at text[at]: the letters
// of an option group are characters, not bytes.
size_t characterLength(const std::string& text, size_t at)
{
    // Four bytes cover the longest UTF-8 sequence; re-encoding the first decoded code point and
    // comparing it with the bytes tells whether they really held that sequence.
    const std::string rest = text.substr(at, 4);
    const std::vector<char32_t> codes = Utf8Text::decode(rest);
    std::string first;
    Utf8Text::append(&first, codes.front());
    // A byte that is no valid sequence stands alone.
    return rest.compare(0, first.size(), first) == 0 ? first.size() : 1;
}

} // namespace

int OptionParser::addOption(const Option& option)
{
    m_options.push_back(option);
    m_values.emplace_back();
    m_set.push_back(false);
    return int(m_options.size()) - 1;
}

int OptionParser::find(const std::string& name) const
{
    for (size_t i = 0; i < m_options.size(); ++i) {
        for (const std::string& candidate : m_options[i].names) {
            if (candidate == name)
                return int(i);
        }
    }
    return -1;
}

bool OptionParser::registerFound(const std::string& name)
{
    const int option = find(name);
    if (option < 0) {
        m_unknown.push_back(name);
        return false;
    }
    m_set[size_t(option)] = true;
    return true;
}

bool OptionParser::parse(const std::vector<std::string>& arguments)
{
    bool ok = true;
    bool onlyPositional = false;
    Cursor cursor{arguments, 0};
    // takeValue may move cursor.index onto a value it consumed, so the increment here skips that
    // value.
    for (; cursor.index < arguments.size(); ++cursor.index) {
        const std::string& argument = arguments[cursor.index];
        if (onlyPositional) {
            m_positional.push_back(argument);
        } else if (argument.compare(0, 2, "--") == 0) {
            if (argument.size() == 2)
                onlyPositional = true;
            else if (!parseLong(argument, &cursor))
                ok = false;
        } else if (argument.size() > 1 && argument[0] == '-') {
            if (!parseShortGroup(argument, &cursor))
                ok = false;
        } else {
            // Includes "-" alone, which names standard input.
            m_positional.push_back(argument);
        }
    }
    return ok;
}

bool OptionParser::parseLong(const std::string& argument, Cursor* cursor)
{
    // For "--time=500" the '=' is at 6, giving "time"; without '=', npos minus 2 is still huge and
    // substr takes everything after the dashes.
    const std::string name = argument.substr(2, argument.find('=') - 2);
    if (!registerFound(name))
        return false;
    return takeValue(name, argument, cursor);
}

bool OptionParser::parseShortGroup(const std::string& argument, Cursor* cursor)
{
    bool ok = true;
    bool valueFound = false;
    std::string name;
    size_t at = 1;
    while (at < argument.size()) {
        const size_t length = characterLength(argument, at);
        name = argument.substr(at, length);
        at += length;
        if (!registerFound(name)) {
            ok = false;
            continue;
        }
        const Option& option = m_options[size_t(find(name))];
        // A letter that takes a value ends the group: "-t500" and "-t=500" both store "500". A
        // bare "-t" at the end leaves the value to takeValue, which takes the next argument.
        if (!option.valueName.empty()) {
            if (at < argument.size()) {
                if (argument[at] == '=')
                    ++at;
                m_values[size_t(find(name))].push_back(argument.substr(at));
                valueFound = true;
            }
            break;
        }
        // A flag followed by '=' stops the group so that takeValue below reports "-a=5" as an
        // unexpected value after '-a'.
        if (at < argument.size() && argument[at] == '=')
            break;
    }
    // The last letter of the group may take its value from the next argument.
    if (!valueFound && !takeValue(name, argument, cursor))
        ok = false;
    return ok;
}

bool OptionParser::takeValue(const std::string& name, const std::string& argument, Cursor* cursor)
{
    const int option = find(name);
    // An unknown name was already recorded by registerFound, so it adds no second error here.
    if (option < 0)
        return true;
    const size_t assign = argument.find('=');
    if (m_options[size_t(option)].valueName.empty()) {
        if (assign == std::string::npos)
            return true;
        m_error = "Unexpected value after '" + argument.substr(0, assign) + "'.";
        return false;
    }
    if (assign != std::string::npos) {
        m_values[size_t(option)].push_back(argument.substr(assign + 1));
        return true;
    }
    // Each value error overwrites m_error, so only the last one is reported.
    if (cursor->index + 1 >= cursor->arguments.size()) {
        m_error = "Missing value after '" + argument + "'.";
        return false;
    }
    ++cursor->index;
    m_values[size_t(option)].push_back(cursor->arguments[cursor->index]);
    return true;
}

bool OptionParser::isSet(int option) const
{
    return m_set[size_t(option)];
}

std::string OptionParser::value(int option) const
{
    const std::vector<std::string>& values = m_values[size_t(option)];
    return values.empty() ? m_options[size_t(option)].defaultValue : values.back();
}

std::string OptionParser::errorText() const
{
    if (!m_error.empty())
        return m_error;
    if (m_unknown.size() == 1)
        return "Unknown option '" + m_unknown.front() + "'.";
    if (m_unknown.empty())
        return std::string();
    // Several unknown names, repeats included, join as "Unknown options: x, y.".
    std::string names;
    for (const std::string& name : m_unknown)
        names += (names.empty() ? "" : ", ") + name;
    return "Unknown options: " + names + ".";
}
