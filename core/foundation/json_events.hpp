#pragma once

// The exact reader's walk through a text: its events (a value, a key, a container opening or
// closing) handed on to the sinks, with the rules of json_reader.hpp that are not about syntax
// (repeated keys, depth, skipped values, positions in our own messages) kept in this one place,
// apart from the parser's glue. Each handler returns false to stop the walk; message() then says
// why.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/foundation/json_reader.hpp"

namespace zenthor::json::detail {

// "{what} at line L column C" for the character just before `end`.
std::string message_at(std::string_view what, std::string_view text, const char* end);

class EventDriver {
 public:
  EventDriver(std::string_view text, ValueSink& root) : text_(text), root_(&root) {}

  // How far the parser has got in the text, for the positions of our own messages.
  const char* cursor = nullptr;

  bool null();
  bool boolean(bool value);
  bool number(const Number& value);
  bool string(std::string& value);
  bool start_object();
  bool key(std::string& name);
  bool end_object();
  bool start_array();
  bool end_array();

  // Stops the walk with `what` and the position the reader had reached.
  bool fail(std::string_view what);
  // Stops the walk with a message that already says where (the parser's own).
  bool fail_with(std::string message);
  const std::string& message() const { return message_; }

 private:
  struct Frame {
    Frame(std::unique_ptr<ObjectSink> object_sink, std::unique_ptr<ArraySink> array_sink,
          std::size_t first_key_index)
        : object(std::move(object_sink)),
          array(std::move(array_sink)),
          first_key(first_key_index) {}

    std::unique_ptr<ObjectSink> object;  // one of these two
    std::unique_ptr<ArraySink> array;
    std::size_t first_key = 0;  // this object's keys in keys_, while there are few
    std::unique_ptr<std::unordered_set<std::string>> many_keys;
    ValueSink* pending = nullptr;  // where the value after the last key goes; nullptr skips it
  };

  bool check(const Status& status);
  bool enter();
  bool skip_open(ValueSink*& sink);
  bool skip_close();
  ValueSink* next_sink();
  bool first_time(Frame& frame, const std::string& key);

  std::string_view text_;
  ValueSink* root_;
  std::vector<Frame> frames_;
  std::vector<std::string> keys_;  // keys of the open objects, outermost first
  std::size_t depth_ = 0;
  std::size_t skip_depth_ = 0;  // open containers inside a skipped value
  std::string message_;
};

}  // namespace zenthor::json::detail
