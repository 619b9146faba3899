// Reading the values of one hand-written JSON record (a level's object, a custom weapon, a map
// of a save, a pack's overrides). Every complaint is one line: where the record sits, the key,
// and what is wrong with it, for example
//   Level 3: objects[2]: "x" must be a number, not "ten"
// What a bad value does is the caller's choice: refuse the whole record (a Refusal is thrown),
// or report the line once and read the key as absent.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/refusal.hpp"

namespace brannock {

enum class OnBadValue {
  Refuse,  // throw a Refusal with the line
  Ignore,  // report the line (followed by "; ignored") once, and read the key as absent
  Gather,  // hand the line and its key to the gatherer, and read the key as absent: for a
           // checker that wants every fault of a record the game would refuse at the first
};

// Prints a line on standard output: where an ignored value is reported unless the caller says.
void print_line(const std::string& line);

// A JSON value as compact text for a complaint, cut at 40 characters.
std::string shown_value(const nlohmann::json& value);
std::string shown_value(const nlohmann::ordered_json& value);

// A number as a complaint shows a bound: 0.01, 86400000, 1e+09.
std::string shown_number(double value);

// The known name a hand-written one most likely meant: the nearest by edits (a letter left out,
// added, changed, or two swapped), when it is near enough to be a slip rather than another word.
std::optional<std::string> nearest_name(std::string_view written, const std::vector<std::string_view>& known);

// "; did you mean "{the nearest known name}"?", or nothing when no known name is near enough.
std::string did_you_mean(std::string_view written, const std::vector<std::string_view>& known);

// Tells `tell` of each key of `record` that is not among `read`, with its line:
//   {where}"{key}" is not a key the game reads; did you mean "{the nearest read}"?
void name_keys_not_read(const nlohmann::json& record, const std::vector<std::string_view>& read,
                        const std::string& where,
                        const std::function<void(const std::string& key, const std::string& line)>& tell);

template <class Json>
class BasicRecordReader {
 public:
  using Report = std::function<void(const std::string&)>;
  using Gatherer = std::function<void(const std::string& key, const std::string& line)>;

  // `where` begins every complaint ("Level 3: objects[2]: "). A record that is not a JSON
  // object reads as one without keys; callers that must refuse it say so with `fail`.
  BasicRecordReader(const Json& record, std::string where, OnBadValue onBad = OnBadValue::Refuse,
                    Report report = print_line)
      : record_(record), where_(std::move(where)), onBad_(onBad), report_(std::move(report)) {}
  // A reader that gathers every fault instead of refusing at the first (OnBadValue::Gather).
  BasicRecordReader(const Json& record, std::string where, Gatherer gather)
      : record_(record), where_(std::move(where)), onBad_(OnBadValue::Gather), gather_(std::move(gather)) {}

  // A reader of a record inside this one, that treats a bad value as this one does.
  BasicRecordReader nested(const Json& record, std::string where) const {
    BasicRecordReader inner(record, std::move(where), onBad_, report_);
    inner.gather_ = gather_;
    return inner;
  }
  // A reader of the record under `key` of this one, in the same way; the keys it is asked about
  // are kept with this one's, as "{key}/{its key}", so that a record inside a record has its
  // unread keys named too.
  BasicRecordReader nested(const std::string& key, const Json& record) const {
    BasicRecordReader inner = nested(record, where_ + "\"" + key + "\": ");
    inner.asked_ = asked_;
    if (asked_) inner.askedUnder_ = askedUnder_ + key + "/";
    return inner;
  }

  // Keeps, from now on, every key this reader is asked about in `asked`: what the record has
  // besides is read by nobody.
  void keep_keys_asked(std::vector<std::string>* asked) { asked_ = asked; }

  // The value of a key; a key given as null counts as left out.
  const Json* find(const std::string& key) const {
    if (asked_) asked_->push_back(askedUnder_ + key);
    if (!record_.is_object()) return nullptr;
    auto it = record_.find(key);
    return it == record_.end() || it->is_null() ? nullptr : &*it;
  }

  // The value of a key that must be there; absent, it is a complaint (and nothing, when ignored).
  const Json* require(const std::string& key) const {
    const Json* value = find(key);
    if (!value) fail(key, "is missing");
    return value;
  }

  // A finite number within [min, max].
  std::optional<double> number(const std::string& key, double min = -HUGE_VAL, double max = HUGE_VAL) const {
    const Json* value = find(key);
    return value ? number_of(key, *value, min, max) : std::nullopt;
  }
  double number_or(const std::string& key, double fallback, double min = -HUGE_VAL, double max = HUGE_VAL) const {
    return number(key, min, max).value_or(fallback);
  }

  // A whole number within [min, max]; one given with a fraction is rounded to the nearest.
  std::optional<long long> whole(const std::string& key, double min, double max) const {
    const Json* value = find(key);
    return value ? whole_of(key, *value, min, max) : std::nullopt;
  }

  std::optional<std::string> text(const std::string& key) const {
    const Json* value = find(key);
    return value ? text_of(key, *value) : std::nullopt;
  }

  std::optional<bool> flag(const std::string& key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) return bad<bool>(key, "must be true or false, not " + shown_value(*value));
    return value->template get<bool>();
  }

  const Json* list(const std::string& key) const {
    const Json* value = find(key);
    if (value && !value->is_array()) {
      fail(key, "must be a list, not " + shown_value(*value));
      return nullptr;
    }
    return value;
  }

  const Json* record(const std::string& key) const {
    const Json* value = find(key);
    if (value && !value->is_object()) {
      fail(key, "must be a record, not " + shown_value(*value));
      return nullptr;
    }
    return value;
  }

  // The same checks on a value found elsewhere (an item of a list), complaining under `key`.
  std::optional<double> number_of(const std::string& key, const Json& value, double min = -HUGE_VAL,
                                  double max = HUGE_VAL) const {
    if (!value.is_number()) return bad<double>(key, "must be a number, not " + shown_value(value));
    double number = value.template get<double>();
    if (!std::isfinite(number)) return bad<double>(key, "must be a finite number");
    if (number < min || number > max) return bad<double>(key, "must be a number " + bounds(min, max));
    return number;
  }
  std::optional<long long> whole_of(const std::string& key, const Json& value, double min, double max) const {
    if (!value.is_number()) return bad<long long>(key, "must be a number, not " + shown_value(value));
    double number = std::round(value.template get<double>());
    if (!std::isfinite(number) || number < min || number > max) {
      return bad<long long>(key, "must be a whole number " + bounds(min, max));
    }
    return static_cast<long long>(number);
  }
  std::optional<std::string> text_of(const std::string& key, const Json& value) const {
    if (!value.is_string()) return bad<std::string>(key, "must be text, not " + shown_value(value));
    return value.template get<std::string>();
  }

  // A complaint about `key`: thrown, or reported once.
  void fail(const std::string& key, const std::string& problem) const {
    const std::string line = where_ + "\"" + key + "\" " + problem;
    if (onBad_ == OnBadValue::Refuse) throw Refusal(line);
    if (onBad_ == OnBadValue::Gather) {
      if (gather_) gather_(key, line);
      return;
    }
    if (report_ && reported_.insert(line).second) report_(line + "; ignored");
  }

  const std::string& where() const { return where_; }
  OnBadValue on_bad() const { return onBad_; }
  const Json& value() const { return record_; }

 private:
  template <class T>
  std::optional<T> bad(const std::string& key, const std::string& problem) const {
    fail(key, problem);
    return std::nullopt;
  }

  static std::string bounds(double min, double max) {
    if (min == -HUGE_VAL) return "of at most " + shown_number(max);
    if (max == HUGE_VAL) return "of at least " + shown_number(min);
    return "from " + shown_number(min) + " to " + shown_number(max);
  }

  const Json& record_;
  std::string where_;
  OnBadValue onBad_;
  Report report_;
  Gatherer gather_;
  std::vector<std::string>* asked_ = nullptr;
  std::string askedUnder_;  // the keys this record is under in `asked_`, each followed by '/'
  mutable std::set<std::string> reported_;
};

using RecordReader = BasicRecordReader<nlohmann::json>;

// A reader that reads a bad value as absent without a word: for records checked before, or whose
// every value has a fallback of its own.
inline RecordReader quiet_reader(const nlohmann::json& record) {
  return RecordReader(record, "", OnBadValue::Ignore, nullptr);
}

// The keys `read` (a function of a RecordReader) asks a record for, learnt by having it read an
// empty one: whatever else a record has, nobody reads.
template <class Read>
std::vector<std::string> keys_asked_by(Read read) {
  const nlohmann::json empty = nlohmann::json::object();
  RecordReader in = quiet_reader(empty);
  std::vector<std::string> asked;
  in.keep_keys_asked(&asked);
  read(in);
  return asked;
}

}  // namespace brannock
