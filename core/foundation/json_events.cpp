#include "core/foundation/json_events.hpp"

#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace zenthor::json::detail {

namespace {

// Objects with more keys than this look repeated keys up in a hash set instead of a scan.
constexpr std::size_t kKeysScanned = 16;

}  // namespace

std::string message_at(std::string_view what, std::string_view text, const char* end) {
  std::size_t line = 1;
  const char* line_start = text.data();
  for (const char* p = text.data(); p < end; ++p) {
    if (*p == '\n') {
      ++line;
      line_start = p + 1;
    }
  }
  return fmt::format("{} at line {} column {}", what, line, end - line_start);
}

bool EventDriver::null() {
  if (skip_depth_ > 0) return true;
  ValueSink* sink = next_sink();
  return sink == nullptr || check(sink->null());
}

bool EventDriver::boolean(bool value) {
  if (skip_depth_ > 0) return true;
  ValueSink* sink = next_sink();
  return sink == nullptr || check(sink->boolean(value));
}

bool EventDriver::number(const Number& value) {
  if (skip_depth_ > 0) return true;
  ValueSink* sink = next_sink();
  return sink == nullptr || check(sink->number(value));
}

bool EventDriver::string(std::string& value) {
  if (skip_depth_ > 0) return true;
  ValueSink* sink = next_sink();
  return sink == nullptr || check(sink->string(value));
}

bool EventDriver::start_object() {
  if (!enter()) return false;
  ValueSink* sink = nullptr;
  if (skip_open(sink)) return true;
  auto object = sink->object();
  if (!object) return fail(object.error().cause());
  frames_.emplace_back(std::move(*object), nullptr, keys_.size());
  return true;
}

bool EventDriver::key(std::string& name) {
  if (skip_depth_ > 0) return true;
  Frame& frame = frames_.back();
  if (!frame.object->refuses_repeated_keys() && !first_time(frame, name)) {
    return fail(repeated_key_error(name).cause());
  }
  auto sink = frame.object->member(name);
  if (!sink) return fail(sink.error().cause());
  frame.pending = *sink;
  return true;
}

bool EventDriver::end_object() {
  --depth_;
  if (skip_close()) return true;
  Frame& frame = frames_.back();
  if (!check(frame.object->finish())) return false;
  keys_.resize(frame.first_key);
  frames_.pop_back();
  return true;
}

bool EventDriver::start_array() {
  if (!enter()) return false;
  ValueSink* sink = nullptr;
  if (skip_open(sink)) return true;
  auto array = sink->array();
  if (!array) return fail(array.error().cause());
  frames_.emplace_back(nullptr, std::move(*array), keys_.size());
  return true;
}

bool EventDriver::end_array() {
  --depth_;
  if (skip_close()) return true;
  frames_.pop_back();
  return true;
}

bool EventDriver::fail(std::string_view what) {
  message_ = message_at(what, text_, cursor);
  return false;
}

bool EventDriver::fail_with(std::string message) {
  message_ = std::move(message);
  return false;
}

bool EventDriver::check(const Status& status) {
  return status ? true : fail(status.error().cause());
}

// Counts one more open container against the depth limit.
bool EventDriver::enter() {
  if (++depth_ > kMaxDepth) return fail("recursion limit exceeded");
  return true;
}

// Counts a container opening inside a skipped value, or starts skipping one that opens where
// nothing reads it; false when the container is to be read. `sink` is where it goes.
bool EventDriver::skip_open(ValueSink*& sink) {
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  sink = next_sink();
  if (sink == nullptr) skip_depth_ = 1;
  return sink == nullptr;
}

// Counts a container closing inside a skipped value; false when the container was read.
bool EventDriver::skip_close() {
  if (skip_depth_ == 0) return false;
  --skip_depth_;  // back to 0 with the skipped value's own closing bracket
  return true;
}

// Where the value now arriving goes; nullptr when it is to be skipped.
ValueSink* EventDriver::next_sink() {
  if (frames_.empty()) return root_;
  Frame& frame = frames_.back();
  if (frame.array) return &frame.array->element();
  return std::exchange(frame.pending, nullptr);
}

// Records `key` for the open object; false when it was there already.
bool EventDriver::first_time(Frame& frame, const std::string& key) {
  if (frame.many_keys) return frame.many_keys->insert(key).second;
  for (std::size_t i = frame.first_key; i < keys_.size(); ++i) {
    if (keys_[i] == key) return false;
  }
  if (keys_.size() - frame.first_key < kKeysScanned) {
    keys_.push_back(key);
    return true;
  }
  frame.many_keys = std::make_unique<std::unordered_set<std::string>>(
      std::make_move_iterator(keys_.begin() + static_cast<std::ptrdiff_t>(frame.first_key)),
      std::make_move_iterator(keys_.end()));
  keys_.resize(frame.first_key);
  return frame.many_keys->insert(key).second;
}

}  // namespace zenthor::json::detail
