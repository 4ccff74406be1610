// The INI reader and the settings store on a settings file of any bytes.
#include <cmath>
#include <cstring>
#include <string>
#include <variant>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "fuzz/fuzz_target.h"
#include "game/app_settings.h"
#include "game/ini_file.h"

namespace velk::fuzz {

namespace {

bool same_value(const IniValue& a, const IniValue& b) {
    if (a.index() != b.index()) return false;
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return (std::isnan(*x) && std::isnan(y)) || *x == y;
    }
    return a == b;
}

bool same_file(const IniFile& a, const IniFile& b) {
    if (a.sections().size() != b.sections().size()) return false;
    for (std::size_t i = 0; i < a.sections().size(); ++i) {
        const auto& sa = a.sections()[i];
        const auto& sb = b.sections()[i];
        if (sa.name != sb.name || sa.entries.size() != sb.entries.size()) return false;
        for (std::size_t j = 0; j < sa.entries.size(); ++j)
            if (sa.entries[j].first != sb.entries[j].first ||
                !same_value(sa.entries[j].second, sb.entries[j].second))
                return false;
    }
    return true;
}

// The value a setting must have after sanitising: its type and range.
void check_setting(std::string_view key, const AppSettings::Value& v) {
    const AppSettings::Value& def = [&]() -> const AppSettings::Value& {
        for (const auto& [k, d] : AppSettings::defaults())
            if (k == key) return d;
        check(false, "no default");
        std::abort();
    }();
    check(v.index() == def.index(), std::string(key) + " changed its type");
    if (const double* d = std::get_if<double>(&v)) check(*d >= 0.0 && *d <= 100.0, std::string(key) + " out of range");
    if (const auto* i = std::get_if<std::int64_t>(&v)) check(*i >= 0 && *i <= 3, std::string(key) + " out of range");
}

}  // namespace

void init() {
    ErrorLog::set_echo(false);
    Paths::set_user_data_dir(scratch_dir());
    AppSettings::set_path(scratch_dir() + "/settings.cfg");
}

Outcome read(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> bad;
    const IniFile file = IniFile::parse(text, &bad);
    check(bad.size() <= 51, "more bad lines reported than kept");
    // What is read is written so that it reads back the same.
    const IniFile again = IniFile::parse(file.to_text(), &bad);
    check(same_file(file, again), "a file written from what was read reads back differently");

    // The store over the same bytes: every setting comes out sanitised, and
    // writing one setting keeps every other as it read.
    write_file("settings.cfg", data, size);
    AppSettings::Value before[18];
    std::size_t n = 0;
    for (const auto& [key, def] : AppSettings::defaults()) {
        before[n] = AppSettings::get_value(key);
        check_setting(key, before[n]);
        ++n;
    }
    const auto& defaults = AppSettings::defaults();
    const std::size_t pick = size == 0 ? 0 : data[0] % defaults.size();
    const auto key = defaults[pick].first;
    AppSettings::set_value(key, AppSettings::Value(std::string(text.substr(0, 16))), false);
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const AppSettings::Value now = AppSettings::get_value(defaults[i].first);
        check_setting(defaults[i].first, now);
        if (i != pick) check(same_value(now, before[i]), std::string(defaults[i].first) + " was lost by a write");
    }
    // The log keeps its lines; dropped here, each run frees what it made (so
    // libFuzzer's leak check has nothing to scan for).
    ErrorLog::clear();
    if (!bad.empty()) return refused("bad lines: " + bad.front());
    return ok();
}

}  // namespace velk::fuzz
