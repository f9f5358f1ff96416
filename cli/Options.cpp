#include "Command.h"
#include "geometry/RealNumbers.h"
#include "measurement/RunTimeLib.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

namespace cli {

namespace {

// An optional sign, then decimal digits, or a hex prefix and hex digits: a number, whether or
// not it fits in 32 bits.
bool LooksLikeInteger(std::string_view text)
{
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    std::string_view digits = "0123456789";
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            digits = "0123456789abcdefABCDEF";
            break;
        }
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

} // namespace

std::int32_t Coordinate(const std::string& text, std::string_view what)
{
    try {
        return measurement::StrToInt(text);
    } catch (const measurement::EConvertError& e) {
        std::string message = std::string(what) + ": " + e.what();
        if (LooksLikeInteger(text))
            message += "; a coordinate is from -2147483648 to 2147483647";
        throw UsageError(message);
    }
}

RealCoordinate ReadCoordinate(const std::string& text, std::string_view what, std::string_view argument)
{
    try {
        return {static_cast<double>(measurement::StrToInt(text)), true, true};
    } catch (const measurement::EConvertError&) {
    }
    const geometry::RealReading reading = geometry::ReadReal(text);
    if (reading.Ok())
        return {reading.value, false, reading.exact};
    std::string message = std::string(what) + ": " + std::string(argument) + ": " + InQuotes(text);
    if (reading.error != geometry::ReadError::Malformed)
        message += " is " + std::string(geometry::Describe(reading.error));
    else if (LooksLikeInteger(text)) // "$100000000": the window's hex is a 32-bit pattern
        message += " is not a valid integer value; a coordinate is from -2147483648 to 2147483647 in $ or x "
                   "hex, and any finite double in decimal or 0x hex";
    else
        message += " is not a valid integer value, decimal number or hex float";
    throw UsageError(message);
}

std::string ReadAsLines(std::span<const std::string> texts, std::span<const RealCoordinate> read)
{
    std::string lines;
    std::vector<std::string_view> shown;
    for (std::size_t i = 0; i < std::min(texts.size(), read.size()); ++i) {
        const std::string& text = texts[i];
        if (read[i].exact || std::find(shown.begin(), shown.end(), text) != shown.end())
            continue;
        shown.push_back(text);
        lines += Quoted(text) + " is read as " + geometry::ExactDecimal(read[i].value) + " (" +
                 geometry::HexFloat(read[i].value) + ")\n";
    }
    return lines;
}

std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

std::string ProductText(std::int64_t a, std::int64_t b)
{
    const __int128 product = static_cast<__int128>(a) * b; // two 64-bit factors always fit
    unsigned __int128 magnitude =
        product < 0 ? -static_cast<unsigned __int128>(product) : static_cast<unsigned __int128>(product);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return product < 0 ? "-" + digits : digits;
}

namespace {

// Plain decimal digits only: no sign, no spaces, no hex, so that nothing is read loosely.
template <typename Unsigned>
bool ParseDecimal(const std::string& text, Unsigned& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

} // namespace

std::int64_t Count(const std::string& text, std::string_view option, std::int64_t max)
{
    std::uint64_t value = 0;
    if (!ParseDecimal(text, value) || value == 0 || value > static_cast<std::uint64_t>(max))
        throw UsageError(std::string(option) + " must be a positive integer (at most " + std::to_string(max) +
                         ")");
    return static_cast<std::int64_t>(value);
}

std::uint64_t Seed(const std::string& text, std::string_view option)
{
    std::uint64_t value = 0;
    if (!ParseDecimal(text, value))
        throw UsageError(std::string(option) + " must be an integer from 0 to 18446744073709551615");
    return value;
}

std::vector<const analysis::Method*> MethodList(const std::string& list)
{
    return NamedRows(list, analysis::AllMethods(), "--methods", "method", "methods");
}

std::string MethodsHelp(std::string_view defaults)
{
    return "Methods to run, separated by commas, or all (default: " + std::string(defaults) +
           "): " + RowNames(analysis::AllMethods()) +
           ". The four tests get the coordinates as float, as the window passes them; the libraries "
           "and the double test get double, which holds every 32-bit integer; exact decides for the "
           "integers. "
           "Where a coordinate is not a 32-bit integer, the four tests get float(x) of each double, the "
           "libraries and double the doubles, and exact decides for the doubles";
}

void RefuseOptionsExcept(const CLI::App& command, std::initializer_list<std::string_view> used,
                         std::string_view mode)
{
    for (const CLI::Option* option : command.get_options()) {
        const std::string name = option->get_name();
        if (option->count() > 0 && std::find(used.begin(), used.end(), name) == used.end())
            throw UsageError(name + " is not used " + std::string(mode));
    }
}

std::string ThreadsHelp()
{
    return "Threads to work in, 1 for none beside the main one (default: every core; at most " +
           std::to_string(kMaxThreads) + "); the output is the same for any number";
}

namespace {

// A negative hex number as the parser reads it as a value whatever comes before it, an option
// or "--": "-$FF" and "-xFF" as "-0xFF" (a digit after the minus marks a number).
std::string NegativeHexSpelling(std::string_view text)
{
    text.remove_prefix(1);
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            break;
        }
    return "-0x" + std::string(text);
}

// CLI11 reads an unknown option of a command as one more positional value and then complains
// about their number; name the option instead. Negative decimal numbers are values, in range
// or not (the conversion names the range); a negative hex number would be read as an option.
// The names the readers give the values of an option of coordinates, and of a command's
// positionals ("X1 Y1 X2 Y2 X3 Y3 PX PY"); none for any other option.
std::vector<std::string> ValueNames(const CLI::Option& option)
{
    std::vector<std::string> names;
    const std::string name = option.get_name();
    if (option.get_positional()) {
        for (std::size_t start = 0; start < name.size();) {
            const std::size_t space = std::min(name.find(' ', start), name.size());
            names.push_back(name.substr(start, space - start));
            start = space + 1;
        }
        return names;
    }
    for (const auto& [known, values] :
         {std::pair<std::string_view, std::span<const std::string_view>>{"--triangle", kTriangleNames},
          {"--point", kPointNames},
          {"--origin", kOriginNames}})
        if (name == known)
            names.assign(values.begin(), values.end());
    return names;
}

// "-inf" and "-nan" are refused before the parser, which would take them for options: named as
// their reader names them, by where they stand on the command line.
[[noreturn]] void RefuseNotFinite(const CLI::App& command, const std::string& arg, const CLI::Option* option,
                                  std::size_t index)
{
    std::string where = command.get_name();
    if (option) {
        const std::vector<std::string> names = ValueNames(*option);
        if (index < names.size())
            where = (option->get_positional() ? where : option->get_name()) + ": " + names[index];
        else if (!option->get_positional())
            where += ": " + option->get_name(); // as "map: --step: ..."
    }
    throw UsageError(where + ": " + InQuotes(arg) + " is not finite");
}

} // namespace

void RejectUnknownOptions(const CLI::App& command, const std::vector<std::string>& args)
{
    const std::vector<const CLI::Option*> positionals =
        command.get_options([](const CLI::Option* o) { return o->get_positional(); });
    const CLI::Option* taking = nullptr; // the option whose values come next
    std::size_t taken = 0, positional = 0;
    // The option or positional a value stands for, and its place among that one's values.
    const auto place = [&]() -> std::pair<const CLI::Option*, std::size_t> {
        if (taking && taken < static_cast<std::size_t>(taking->get_items_expected_max()))
            return {taking, taken++};
        taking = nullptr;
        std::size_t index = positional++;
        for (const CLI::Option* p : positionals) {
            const auto count = static_cast<std::size_t>(p->get_items_expected_max());
            if (index < count)
                return {p, index};
            index -= count;
        }
        return {nullptr, 0};
    };
    for (const std::string& arg : args) {
        if (arg == "--")
            return;
        if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
            place();
            continue;
        }
        // "-.5" and "-inf" are numbers to a reader, options to the parser.
        if (const geometry::RealReading number = geometry::ReadReal(arg);
            number.error == geometry::ReadError::NotFinite) {
            const auto [option, index] = place();
            RefuseNotFinite(command, arg, option, index);
        } else if (number.Ok() && arg[1] == '.')
            throw UsageError(command.get_name() + ": " + InQuotes(arg) +
                             " would be read as an option: write it -0" + arg.substr(1));
        if (LooksLikeInteger(arg))
            throw UsageError(command.get_name() + ": " + InQuotes(arg) +
                             " would be read as an option: write it " + NegativeHexSpelling(arg));
        const std::string name = arg.substr(0, arg.find('='));
        if (name != "-h" && name != "--help" && command.get_option_no_throw(name) == nullptr)
            throw UsageError(command.get_name() + ": unknown option " + InQuotes(name));
        taking = name == "-h" || name == "--help" ? nullptr : command.get_option_no_throw(name);
        taken = arg.find('=') == std::string::npos ? 0 : 1;
    }
}

} // namespace cli
