#pragma once
// By-name access to the plain fields of a record (a ruleset, a shot result),
// as they travel in the online state. Writing gives a JSON object keyed by
// field name. Reading checks every value against its field's type and range;
// numbers may arrive as JSON reals and are taken back as whole numbers only
// when they are whole.
#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/ball_set.h"

namespace velk {

// A whole number from a JSON integer or an integral, finite JSON real.
std::optional<int64_t> json_whole(const nlohmann::json& value);

class FieldTable {
public:
    using Writer = std::function<nlohmann::json()>;
    // Checks a value and stores it; returns an error text, empty when stored.
    using Reader = std::function<std::string(const nlohmann::json&)>;

    // A field with its own writer and reader. Without a reader the field is
    // derived: it is written but never read back.
    FieldTable& add(std::string name, Writer write, Reader read);

    FieldTable& flag(std::string name, bool& field);
    FieldTable& integer(std::string name, int& field, int lo, int hi);
    FieldTable& real(std::string name, double& field, double lo, double hi);
    FieldTable& text(std::string name, std::string& field);
    // A text that must be one of the allowed values.
    FieldTable& text_of(std::string name, std::string& field, std::vector<std::string> allowed);
    FieldTable& int_list(std::string name, std::vector<int>& field, int lo, int hi);
    FieldTable& text_list(std::string name, std::vector<std::string>& field);
    // A set of ball ids written as an ascending list; each id must be allowed
    // and appear once.
    FieldTable& ball_set(std::string name, BallSet& field, BallSet allowed);

    template <size_t N>
    FieldTable& int_array(std::string name, std::array<int, N>& field, int lo, int hi) {
        return add(
            std::move(name), [&field] { return nlohmann::json(field); },
            [&field, lo, hi](const nlohmann::json& v) -> std::string {
                std::vector<int> got;
                std::string err = read_int_list(v, lo, hi, got);
                if (!err.empty()) return err;
                if (got.size() != N) return "expected a list of " + std::to_string(N) + " whole numbers";
                for (size_t i = 0; i < N; ++i) field[i] = got[i];
                return {};
            });
    }

    // An enumeration stored as its integer value.
    template <class E>
    FieldTable& enumeration(std::string name, E& field, int lo, int hi) {
        return add(
            std::move(name), [&field] { return nlohmann::json(static_cast<int>(field)); },
            [&field, lo, hi](const nlohmann::json& v) -> std::string {
                int got = 0;
                std::string err = read_int(v, lo, hi, got);
                if (err.empty()) field = static_cast<E>(got);
                return err;
            });
    }

    nlohmann::json write() const;

    // Stores the record's value of every readable field, in table order. The
    // record must be an object holding every readable field; keys without a
    // field are ignored. The first missing or bad value stops the read with
    // false and an error text naming the field; the fields stored before it
    // stay stored, so callers read into a scratch copy and keep it only when
    // the whole read succeeded.
    bool read(const nlohmann::json& record, std::string* error) const;

    std::vector<std::string> names() const;

    static std::string read_int(const nlohmann::json& v, int lo, int hi, int& out);
    static std::string read_int_list(const nlohmann::json& v, int lo, int hi, std::vector<int>& out);

private:
    struct Field {
        std::string name;
        Writer write;
        Reader read;
    };
    std::vector<Field> fields_;
};

}  // namespace velk
