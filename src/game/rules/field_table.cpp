/*
 * Binds named fields to a pair of closures, one turning the field into JSON and one checking a
 * JSON value before storing it. The typed methods such as flag and integer build these pairs and
 * pass them to add, which keeps them in call order; write and read then walk that list. The
 * closures hold references to the caller's variables, so the bound object must stay in place for
 * as long as the table is used. Errors travel as texts, with empty meaning stored, and read puts
 * the field name in front.
 */
#include "game/rules/field_table.h"

#include <cmath>
#include <limits>

namespace velk {

std::optional<int64_t> json_whole(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // is_number_integer is also true for unsigned values, so these are split off first: one
        // above the int64_t maximum would otherwise turn negative.
        if (value.is_number_unsigned()) {
            uint64_t u = value.get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return int64_t(u);
        }
        return value.get<int64_t>();
    }
    // 3.0 gives 3, while 3.5, infinities and NaN give nothing. The size limit also keeps the cast
    // below within int64_t.
    if (value.is_number_float()) {
        double d = value.get<double>();
        // 2^53: beyond it a real no longer holds every whole number.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) return std::nullopt;
        return int64_t(d);
    }
    return std::nullopt;
}

std::string FieldTable::read_int(const nlohmann::json& v, int lo, int hi, int& out) {
    auto w = json_whole(v);
    if (!w) return "expected a whole number";
    // Compared as 64-bit before narrowing: 4294967297 cut to a 32-bit int would become 1 and could
    // pass. out is untouched on failure.
    if (*w < lo || *w > hi)
        return "value " + std::to_string(*w) + " outside " + std::to_string(lo) + " ... " +
               std::to_string(hi);
    out = int(*w);
    return {};
}

std::string FieldTable::read_int_list(const nlohmann::json& v, int lo, int hi, std::vector<int>& out) {
    if (!v.is_array()) return "expected a list";
    // Collected aside so that one bad entry leaves out as it was.
    std::vector<int> got;
    got.reserve(v.size());
    for (const auto& e : v) {
        int x = 0;
        std::string err = read_int(e, lo, hi, x);
        if (!err.empty()) return "list entry: " + err;
        got.push_back(x);
    }
    out = std::move(got);
    return {};
}

// The order of add calls is the order in which read stores the fields, and so decides which error
// is met first. An empty read marks a derived field.
FieldTable& FieldTable::add(std::string name, Writer write, Reader read) {
    fields_.push_back({std::move(name), std::move(write), std::move(read)});
    return *this;
}

FieldTable& FieldTable::flag(std::string name, bool& field) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field](const nlohmann::json& v) -> std::string {
            if (!v.is_boolean()) return "expected true or false";
            field = v.get<bool>();
            return {};
        });
}

FieldTable& FieldTable::integer(std::string name, int& field, int lo, int hi) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field, lo, hi](const nlohmann::json& v) { return read_int(v, lo, hi, field); });
}

FieldTable& FieldTable::real(std::string name, double& field, double lo, double hi) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field, lo, hi](const nlohmann::json& v) -> std::string {
            if (!v.is_number()) return "expected a number";
            double d = v.get<double>();
            // The finite test is needed for NaN, which compares false with both limits and would
            // slip through.
            if (!std::isfinite(d) || d < lo || d > hi) return "value outside its range";
            field = d;
            return {};
        });
}

FieldTable& FieldTable::text(std::string name, std::string& field) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field](const nlohmann::json& v) -> std::string {
            if (!v.is_string()) return "expected a text";
            field = v.get<std::string>();
            return {};
        });
}

// The allowed list is moved into the reader and lives with it. Matching is exact, including case,
// and an empty list refuses every text.
FieldTable& FieldTable::text_of(std::string name, std::string& field, std::vector<std::string> allowed) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field, allowed = std::move(allowed)](const nlohmann::json& v) -> std::string {
            if (!v.is_string()) return "expected a text";
            const auto& s = v.get_ref<const std::string&>();
            for (const auto& a : allowed)
                if (s == a) {
                    field = s;
                    return {};
                }
            return "unknown value \"" + s + "\"";
        });
}

FieldTable& FieldTable::int_list(std::string name, std::vector<int>& field, int lo, int hi) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field, lo, hi](const nlohmann::json& v) { return read_int_list(v, lo, hi, field); });
}

FieldTable& FieldTable::text_list(std::string name, std::vector<std::string>& field) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field); },
        [&field](const nlohmann::json& v) -> std::string {
            if (!v.is_array()) return "expected a list";
            std::vector<std::string> got;
            for (const auto& e : v) {
                if (!e.is_string()) return "list entry: expected a text";
                got.push_back(e.get<std::string>());
            }
            field = std::move(got);
            return {};
        });
}

// Ids may arrive in any order, though they are written ascending. The list is first held to what a
// BallSet can store, then each id to allowed; 3, 5, 3 fails as listed twice instead of quietly
// becoming two balls. The field changes only after the whole list passed.
FieldTable& FieldTable::ball_set(std::string name, BallSet& field, BallSet allowed) {
    return add(
        std::move(name), [&field] { return nlohmann::json(field.ids()); },
        [&field, allowed](const nlohmann::json& v) -> std::string {
            std::vector<int> got;
            std::string err = read_int_list(v, 0, BallSet::CAPACITY - 1, got);
            if (!err.empty()) return err;
            BallSet s;
            for (int id : got) {
                if (!allowed.contains(id))
                    return "ball " + std::to_string(id) + " is not a ball of this game";
                if (s.contains(id)) return "ball " + std::to_string(id) + " listed twice";
                s.insert(id);
            }
            field = s;
            return {};
        });
}

nlohmann::json FieldTable::write() const {
    // Starts as an object so that a table without fields gives {} and not null, which read would
    // refuse.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& f : fields_) out[f.name] = f.write();
    return out;
}

bool FieldTable::read(const nlohmann::json& record, std::string* error) const {
    // error may be null when the caller needs only the result.
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!record.is_object()) return fail("expected an object of fields");
    for (const auto& f : fields_) {
        // An empty std::function tests false, so a derived field is skipped and may be absent from
        // the record.
        if (!f.read) continue;
        auto it = record.find(f.name);
        if (it == record.end()) return fail("field '" + f.name + "' is missing");
        std::string err = f.read(*it);
        if (!err.empty()) return fail("field '" + f.name + "': " + err);
    }
    return true;
}

// Names come in table order and include derived fields, so a listed name is not necessarily one
// that read requires.
std::vector<std::string> FieldTable::names() const {
    std::vector<std::string> out;
    for (const auto& f : fields_) out.push_back(f.name);
    return out;
}

}  // namespace velk
