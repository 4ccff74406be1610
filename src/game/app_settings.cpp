/*
 * Keeps the game's settings in one INI file and serves them as typed, range-checked values. Reads
 * go through load, which returns a cached copy while the file's stamp on disk is unchanged, and
 * then through sanitise, so a hand-edited entry cannot deliver a wrong type or range. Writes load
 * the file, replace one entry, save it, and afterwards update the audio buses and notify
 * listeners. One State holds the path, the cache and the bus pointer under a mutex; the helpers
 * that take a State& expect the caller to hold it. migrate_legacy brings in older files once.
 */
#include "game/app_settings.h"

// GCC 12 warns falsely about the string member of a moved std::variant.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "game/game_constants.h"

namespace velk::AppSettings {

namespace {

namespace fs = std::filesystem;

enum class Rule { TEXT, PERCENT, BOOL, INT, MODE };

struct Setting {
    std::string_view key;
    Rule rule;
    int lo = 0, hi = 0;  // for INT
};

// In DEFAULTS order.
constexpr Setting SETTINGS[] = {
    {LANGUAGE, Rule::TEXT},      {MASTER, Rule::PERCENT},        {SFX, Rule::PERCENT},
    {MUSIC, Rule::PERCENT},      {MUSIC_ON, Rule::BOOL},         {DIFFICULTY, Rule::INT, 0, 2},
    {GAME_MODE, Rule::MODE},     {CUE_STYLE, Rule::INT, 0, 3},   {AIM_HELPER, Rule::BOOL},
    {SHOW_FPS, Rule::BOOL},      {HAPTICS, Rule::BOOL},          {LEFT_HANDED, Rule::BOOL},
    {COLOR_BLIND, Rule::BOOL},   {CAMERA_VIEW, Rule::INT, 0, 1}, {QUALITY, Rule::INT, 0, 3},
    {EMULATE_TOUCH, Rule::BOOL}, {CLOTH_THEME, Rule::INT, 0, 3}, {LEFT_CLICK_SHOOTS, Rule::BOOL},
};

// Null marks an unknown key; is_key rests on this, so a new setting has to be in this table as
// well as in defaults().
const Setting* find_setting(std::string_view key) {
    for (const Setting& s : SETTINGS)
        if (s.key == key) return &s;
    return nullptr;
}

// "audio/sfx" would split into "audio" and "sfx". Without a slash, npos + 1 wraps to 0 and both
// parts are the whole key. The results are views into the argument and live no longer than its
// text.
std::pair<std::string_view, std::string_view> split_key(std::string_view key) {
    std::size_t slash = key.find('/');
    return {key.substr(0, slash), key.substr(slash + 1)};
}

// Returns a reference into static storage, so it stays valid after the call. An unknown key gives
// an empty text.
const Value& default_of(std::string_view key) {
    for (const auto& [k, v] : defaults())
        if (k == key) return v;
    static const Value none{std::string()};
    return none;
}

// A number from a stored value: non-finite or absurd numbers count as none.
std::optional<double> number_of(const Value& v) {
    double d = 0;
    if (const bool* b = std::get_if<bool>(&v)) {
        d = *b ? 1.0 : 0.0;
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        d = static_cast<double>(*i);
    } else if (const double* r = std::get_if<double>(&v)) {
        d = *r;
    } else {
        // A hand-edited text where a number belongs.
        auto parsed = IniFile::parse_value(std::get<std::string>(v));
        // Text that parses to text again is no number. Refusing it here also means the recursive
        // call receives only a bool or a number, so it goes one level deep.
        if (!parsed || std::holds_alternative<std::string>(*parsed)) return std::nullopt;
        return number_of(*parsed);
    }
    if (!std::isfinite(d) || std::fabs(d) > ABSURD_LIMIT) return std::nullopt;
    return d;
}

// Recognises the usual words in any letter case, then falls back to the numeric reading, where
// anything but 0 is true: a stored 2 reads as true. Text that is neither gives no value, and the
// caller picks the default.
std::optional<bool> truth_of(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const std::string* s = std::get_if<std::string>(&v)) {
        std::string t = *s;
        // The unsigned char parameter matters: tolower is undefined for the negative values a
        // plain char can hold for non-ASCII bytes.
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        if (t == "true" || t == "yes" || t == "on") return true;
        if (t == "false" || t == "no" || t == "off") return false;
    }
    auto n = number_of(v);
    if (!n) return std::nullopt;
    return *n != 0.0;
}

std::string text_of(const Value& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return IniFile::value_text(v);
}

// The settings file as last read or written, and how it looked on the disk then,
// so that reading a setting every frame costs one stat, not a parse, while an
// edit from outside is still seen. A file changed shortly before it was read can
// be changed again within the same tick of the file clock (FAT counts in 2 s)
// and keep its stamp, so such a copy is not trusted until it has aged.
constexpr std::int64_t RACY_NS = 2'000'000'000;

// Uses the wall clock because the result is compared with file modification times; a monotonic
// clock has a different origin.
std::int64_t wall_ns() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Inode and device reveal a file that was swapped for another of equal size and time. Missing
// files all have the default stamp and so compare equal.
struct Stamp {
    bool exists = false;
    std::int64_t mtime_ns = 0, size = 0;
    std::uint64_t inode = 0, device = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const std::string& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    return Stamp{true, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 static_cast<std::int64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_dev)};
}

struct State {
    std::recursive_mutex mutex;
    std::string path;
    bool path_set = false;
    BusVolumes* buses = nullptr;
    bool cached = false;
    std::string cached_path;
    Stamp cached_stamp;
    std::int64_t cached_at_ns = 0;  // the wall clock just before the stamp was taken
    IniFile cached_file;
};

State& state() {
    static State s;
    return s;
}

// The default path is worked out on first use, so a set_path made earlier prevents the lookup of
// the user data folder.
const std::string& current_path(State& s) {
    if (!s.path_set) {
        s.path = (fs::path(Paths::user_data_dir()) / DEFAULT_FILE).string();
        s.path_set = true;
    }
    return s.path;
}

// The file's entries; a missing or unreadable file reads as empty, a damaged
// line is skipped and logged and the rest kept.
const IniFile& load(State& s) {
    const std::string& p = current_path(s);
    // Taken before the stamp, so the copy's age can only be underestimated; the error leads to an
    // extra read, not to a stale value.
    const std::int64_t at = wall_ns();
    Stamp now = stamp_of(p);
    const bool same = s.cached && s.cached_path == p && s.cached_stamp == now;
    // A file changed at 10.0 s and read at 11.0 s is only 1 s old, so it is parsed again on each
    // call until a read at 12.0 s or later. A missing file has nothing to age and is reused at
    // once.
    if (same && (!now.exists || s.cached_at_ns - now.mtime_ns >= RACY_NS)) return s.cached_file;
    IniFile file;
    if (now.exists) {
        std::vector<std::string> bad;
        std::string why;
        auto loaded = IniFile::load(p, &bad, &why);
        if (loaded) file = std::move(*loaded);
        // A file read again only because it is young was reported the first time.
        if (!same) {
            if (!loaded) ErrorLog::warning(fmt::format("settings: {}; the defaults are used", why));
            for (const std::string& b : bad) ErrorLog::warning(fmt::format("settings: {} {} skipped", p, b));
        }
    }
    // A failed load is cached too, as an empty file, so the same broken file is not reported on
    // every read. A changed stamp brings the warning back.
    s.cached = true;
    s.cached_path = p;
    s.cached_stamp = now;
    s.cached_at_ns = at;
    s.cached_file = std::move(file);
    return s.cached_file;
}

bool save(State& s, const IniFile& file) {
    const std::string& p = current_path(s);
    std::string error;
    if (!file.save(p, &error)) {
        ErrorLog::error(fmt::format("settings: {}", error));
        // After a failed write the state of the disk is unknown, so the next load has to read it
        // again.
        s.cached = false;
        return false;
    }
    s.cached = true;
    s.cached_path = p;
    // The clock is again read before the stamp. A file just written counts as young, so it is
    // parsed anew until it has aged past RACY_NS.
    s.cached_at_ns = wall_ns();
    s.cached_stamp = stamp_of(p);
    s.cached_file = file;
    return true;
}

void put(IniFile& file, std::string_view key, Value v) {
    auto [section, entry] = split_key(key);
    file.set(section, entry, std::move(v));
}

const Value* find(const IniFile& file, std::string_view key) {
    auto [section, entry] = split_key(key);
    return file.get(section, entry);
}

bool is_audio_key(std::string_view key) {
    return key == MASTER || key == SFX || key == MUSIC || key == MUSIC_ON;
}

// 100 percent is 0 dB, 50 about -6 dB and 10 is -20 dB. Zero needs its own case because its
// logarithm is minus infinity; -80 serves as silence.
double percent_to_db(double percent) {
    double g = percent / 100.0;
    return g <= 0.0 ? -80.0 : 20.0 * std::log10(g);
}

// A legacy file: read strictly, so a damaged one counts as unreadable.
std::optional<IniFile> load_legacy(const fs::path& p) {
    std::vector<std::string> bad;
    std::string why;
    auto file = IniFile::load(p.string(), &bad, &why);
    if (!file || !bad.empty()) {
        ErrorLog::warning(fmt::format("settings: old file {} is unreadable and is dropped", p.string()));
        return std::nullopt;
    }
    return file;
}

// The error_code form does not throw on a failed removal, and a file that is already gone is not
// an error, so migration carries on either way.
void remove_legacy(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    if (ec) ErrorLog::warning(fmt::format("settings: cannot delete {}: {}", p.string(), ec.message()));
}

}  // namespace

// The type inside each Value matters as much as the number: sanitise returns these unchanged as
// fallbacks, and get_bool and get_int return false or 0 for a type they do not expect. An integer
// setting must therefore hold an int64 here. Built once, and default_of hands out references into
// it.
const std::vector<std::pair<std::string_view, Value>>& defaults() {
    static const std::vector<std::pair<std::string_view, Value>> table = {
        {LANGUAGE, Value(std::string())},
        {MASTER, Value(100.0)},
        {SFX, Value(100.0)},
        {MUSIC, Value(GC::MUSIC_DEFAULT_PERCENT)},
        {MUSIC_ON, Value(true)},
        {DIFFICULTY, Value(std::int64_t{GC::DIFFICULTY_MEDIUM})},
        {GAME_MODE, Value(std::string(GC::GAME_MODE_DEFAULT))},
        {CUE_STYLE, Value(std::int64_t{0})},
        {AIM_HELPER, Value(true)},
        {SHOW_FPS, Value(false)},
        {HAPTICS, Value(true)},
        {LEFT_HANDED, Value(false)},
        {COLOR_BLIND, Value(false)},
        {CAMERA_VIEW, Value(std::int64_t{0})},
        {QUALITY, Value(std::int64_t{0})},
        {EMULATE_TOUCH, Value(false)},
        {CLOTH_THEME, Value(std::int64_t{GC::CLOTH_THEME_RANDOM})},
        {LEFT_CLICK_SHOOTS, Value(true)},
    };
    return table;
}

bool is_key(std::string_view key) { return find_setting(key) != nullptr; }

Bus& bus() {
    static Bus b;
    return b;
}

const std::string& path() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return current_path(s);
}

// Dropping the cache makes the next access read the new file.
void set_path(std::string p) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.path = std::move(p);
    s.path_set = true;
    s.cached = false;
}

// Returns the previous pointer so that a caller can put it back. The pointer is not owned and must
// stay valid until it is replaced. Volumes are not sent to the new buses until apply_audio runs.
BusVolumes* set_audio_buses(BusVolumes* buses) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.buses, buses);
}

// Values that cannot be read as the setting's type become the default, while numbers out of range
// are clamped to the nearest limit. Used on both reading and writing. An unknown key is kept as
// text.
Value sanitise(std::string_view key, const Value& v) {
    const Setting* setting = find_setting(key);
    if (!setting) return Value(text_of(v));
    const Value& fallback = default_of(key);
    switch (setting->rule) {
        case Rule::TEXT:
            return Value(text_of(v));
        case Rule::MODE: {
            std::string mode = text_of(v);
            // The match is exact, including letter case; any other text selects the default mode.
            for (std::string_view m : {GC::GAME_MODE_8BALL, GC::GAME_MODE_9BALL, GC::GAME_MODE_CAROM,
                                       GC::GAME_MODE_CAROM3, GC::GAME_MODE_SNOOKER})
                if (mode == m) return Value(mode);
            return Value(std::string(GC::GAME_MODE_DEFAULT));
        }
        case Rule::PERCENT: {
            auto n = number_of(v);
            if (!n) return fallback;
            // A stored 250 becomes 100 and -5 becomes 0.
            return Value(std::clamp(*n, 0.0, 100.0));
        }
        case Rule::BOOL: {
            auto b = truth_of(v);
            return b ? Value(*b) : fallback;
        }
        case Rule::INT: {
            // Integers are clamped directly: a difficulty of 7 becomes 2. Values past ABSURD_LIMIT
            // are treated as garbage and give the default instead of the limit.
            if (const auto* i = std::get_if<std::int64_t>(&v)) {
                if (std::fabs(static_cast<double>(*i)) > ABSURD_LIMIT) return fallback;
                return Value(std::clamp<std::int64_t>(*i, setting->lo, setting->hi));
            }
            auto n = number_of(v);
            if (!n) return fallback;
            auto whole = static_cast<std::int64_t>(std::trunc(*n));  // toward zero; |n| is bounded above
            return Value(std::clamp<std::int64_t>(whole, setting->lo, setting->hi));
        }
    }
    return fallback;
}

Value get_value(std::string_view key) {
    if (!is_key(key)) {
        ErrorLog::error(fmt::format("settings: unknown key \"{}\"", key));
        return Value(std::string());
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Value* stored = find(load(s), key);
    // A missing entry gives the default without writing it to the file.
    if (!stored) return default_of(key);
    return sanitise(key, *stored);
}

bool get_bool(std::string_view key) {
    Value v = get_value(key);
    const bool* b = std::get_if<bool>(&v);
    return b ? *b : false;
}

int get_int(std::string_view key) {
    Value v = get_value(key);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<int>(*i);
    return 0;
}

// Accepts an integer as well; other types give 0.
double get_real(std::string_view key) {
    Value v = get_value(key);
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return 0.0;
}

std::string get_text(std::string_view key) { return text_of(get_value(key)); }

bool set_value(std::string_view key, const Value& v, bool emit) {
    if (!is_key(key)) {
        ErrorLog::error(fmt::format("settings: unknown key \"{}\" not written", key));
        return false;
    }
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // A copy, because load returns a reference to the cache that save later overwrites.
        // Starting from the current file keeps all its other entries, including recent edits from
        // outside.
        IniFile file = load(s);
        put(file, key, sanitise(key, v));
        save(s, file);
    }
    // The lock is released by now, so listeners run without it and already see the stored value.
    if (is_audio_key(key)) apply_audio();
    if (emit) bus().changed.emit(std::string(key));
    return true;
}

void reset_defaults() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // Starts from an empty file, so entries that are not settings disappear. The migration
        // mark must be put back, or the next migrate_legacy would look for old files again.
        IniFile file;
        for (const auto& [key, value] : defaults()) put(file, key, value);
        put(file, MIGRATED, Value(true));
        save(s, file);
    }
    apply_audio();
    // Signals follow only after the whole set is saved, so a listener that reads other settings
    // does not meet a mixture of old and new.
    for (const auto& [key, value] : defaults()) bus().changed.emit(std::string(key));
}

void apply_audio() {
    BusVolumes* buses = nullptr;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // Only the pointer is copied under the lock; the volume calls below run outside it, and
        // get_real takes the lock for itself.
        buses = s.buses;
    }
    if (!buses) return;
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {"Master", MASTER}, {"SFX", SFX}, {"Music", MUSIC}};
    for (const auto& [bus_name, key] : pairs) {
        if (!buses->has_bus(bus_name)) continue;
        buses->set_bus_volume_db(bus_name, percent_to_db(get_real(key)));
    }
    // Must come after the loop, which has just set Music from its percentage. Muting this way
    // leaves the stored percentage alone, so turning music on again restores it.
    if (!get_bool(MUSIC_ON) && buses->has_bus("Music")) buses->set_bus_volume_db("Music", -80.0);
}

void migrate_legacy() {
    bool imported = false;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        IniFile file = load(s);  // a copy: the import edits it
        // Once the mark reads as true nothing else is done, which makes repeated calls harmless.
        if (const Value* done = find(file, MIGRATED); done && truth_of(*done).value_or(false)) return;

        const fs::path dir(Paths::user_data_dir());
        const fs::path locale = dir / LEGACY_LOCALE;
        std::error_code ec;
        if (fs::exists(locale, ec)) {
            // A language already in the new file wins over the old one. The old file is deleted in
            // either case, even when it could not be read.
            if (auto old = load_legacy(locale); old && !find(file, LANGUAGE)) {
                const Value* lang = old->get("ui", "language");
                put(file, LANGUAGE, Value(lang ? text_of(*lang) : std::string()));
                imported = true;
            }
            remove_legacy(locale);
        }
        const fs::path audio = dir / LEGACY_AUDIO;
        if (fs::exists(audio, ec)) {
            if (auto old = load_legacy(audio); old && !find(file, SFX)) {
                const Value* sfx = old->get("audio", "sfx_volume");
                // The old volume passes through the same checks as a new one; if the entry is
                // absent, full volume is stored.
                put(file, SFX, sfx ? sanitise(SFX, *sfx) : Value(100.0));
                imported = true;
            }
            remove_legacy(audio);
        }
        // The old cue-ball style was a saved engine object; loading such an object from
        // the user-writable folder would run whatever it holds, so it is not imported
        // (the style starts at its default) and the file is left alone.

        put(file, MIGRATED, Value(true));
        save(s, file);
    }
    // Runs after the lock is released, and only when something was brought over.
    if (imported) apply_audio();
}

}  // namespace velk::AppSettings
