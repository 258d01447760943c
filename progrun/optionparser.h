#ifndef PROGRUN_OPTIONPARSER_H
#define PROGRUN_OPTIONPARSER_H

#include <string>
#include <vector>

// Command-line parsing with the rules of Qt's QCommandLineParser in its
// default modes, which the runner's users know: one-letter names with one
// dash and longer ones with two; "-abc" is the options a, b and c, and a
// value may follow a letter directly or after "=" ("-t500", "-t=500");
// "--name=value" or "--name value"; "--" makes every later argument
// positional; options may also follow positional arguments; the last value
// given wins.
class OptionParser
{
public:
    struct Option
    {
        std::vector<std::string> names;
        // Empty for an option without a value.
        std::string valueName;
        std::string defaultValue;
    };

    // Returns the option's index for isSet() and value().
    int addOption(const Option& option);

    // Parses the arguments after the program name. False on a usage error,
    // described by errorText().
    bool parse(const std::vector<std::string>& arguments);

    bool isSet(int option) const;
    // The last value given, else the option's default.
    std::string value(int option) const;
    const std::vector<std::string>& positionalArguments() const { return m_positional; }
    std::string errorText() const;

private:
    struct Cursor
    {
        const std::vector<std::string>& arguments;
        size_t index;
    };

    int find(const std::string& name) const;
    bool registerFound(const std::string& name);
    bool parseLong(const std::string& argument, Cursor* cursor);
    bool parseShortGroup(const std::string& argument, Cursor* cursor);
    bool takeValue(const std::string& name, const std::string& argument, Cursor* cursor);

    std::vector<Option> m_options;
    std::vector<std::vector<std::string>> m_values;
    std::vector<bool> m_set;
    std::vector<std::string> m_positional;
    std::vector<std::string> m_unknown;
    std::string m_error;
};

#endif // PROGRUN_OPTIONPARSER_H
