#pragma once

// A C locale whose decimal point is a comma, as de_DE's and ru_RU's are, for code that runs under
// the user's locale (the toolkit sets it in the window and the drawing helpers). Made with
// localedef into a folder of the test's own where the system has none.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testing_support {

/// Sets LC_NUMERIC to a decimal-comma locale while it exists; Name() is empty where none could be
/// made or found.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr))
    {
#ifdef _WIN32
        // The C runtime's own names; there is no localedef to make one.
        (void)(Use("de-DE") || Use("German_Germany.1252") || Use("Russian_Russia.1251"));
#else
        if (Use("de_DE.UTF-8") || Use("ru_RU.UTF-8"))
            return;
        dir_ = std::filesystem::temp_directory_path() / ("trilab-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string make =
            "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (const char* path = std::getenv("LOCPATH"))
            savedPath_ = path;
        if (std::system(make.c_str()) >= 0 && std::filesystem::exists(dir_ / "de_DE.UTF-8" / "LC_NUMERIC")) {
            ::setenv("LOCPATH", dir_.c_str(), 1);
            Use("de_DE.UTF-8");
        }
#endif
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, saved_.c_str());
#ifndef _WIN32
        if (dir_.empty())
            return;
        if (savedPath_.empty())
            ::unsetenv("LOCPATH");
        else
            ::setenv("LOCPATH", savedPath_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
#endif
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    const std::string& Name() const
    {
        return name_;
    }

private:
    bool Use(const char* name)
    {
        if (std::setlocale(LC_NUMERIC, name) == nullptr ||
            std::string(std::localeconv()->decimal_point) != ",") {
            std::setlocale(LC_NUMERIC, saved_.c_str());
            return false;
        }
        name_ = name;
        return true;
    }

    std::string saved_;
    std::string savedPath_;
    std::string name_;
    std::filesystem::path dir_;
};

} // namespace testing_support
