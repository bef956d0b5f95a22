// Strict reading of the file list records. A SAX handler fills the records directly, so that
// numbers are judged on their exact text (no detour through double), repeated keys are seen,
// and nesting depth is bounded without recursion.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/manifest/manifest.hpp"

namespace zenthor {

namespace {

// Deeper documents are refused before they can cost anything.
constexpr std::size_t kMaxDepth = 128;

// Says which JSON tokens a field accepts and what C++ type its target really is. The handlers cast
// the void pointer by kind alone, so each Kind must agree with the member field_target returns for
// it.
enum class Kind {
  U32,
  U64,
  Text,
  Flag,
  NullableText,
  TextList,
  FileList,
  LinkList,
  NullableLauncher,
  NullableCod4x,
  ManifestRecord,
};

// The object shapes the reader can be inside; each one selects a field table through fields_of and
// a member table through field_target.
enum class Record { Cached, Manifest, File, Link, Launcher, Cod4x };

struct Field {
  std::string_view name;
  Kind kind;
  bool required;
};

// A table's row order is also the bit order of Frame::seen and the index order of field_target.
// Moving a row here without moving the matching target sends values into the wrong member.
constexpr Field kManifestFields[] = {
    {"format", Kind::U32, true},           {"name", Kind::Text, true},
    {"fs_game", Kind::Text, true},         {"server", Kind::Text, true},
    {"mirrors", Kind::TextList, true},     {"built_at", Kind::Text, true},
    {"files", Kind::FileList, true},       {"motd", Kind::NullableText, false},
    {"links", Kind::LinkList, false},      {"launcher", Kind::NullableLauncher, false},
    {"maps", Kind::TextList, false},       {"extra_maps", Kind::TextList, false},
    {"cod4x", Kind::NullableCod4x, false},
};
constexpr Field kFileFields[] = {
    {"path", Kind::Text, true},
    {"size", Kind::U64, true},
    {"sha256", Kind::Text, true},
    {"optional", Kind::Flag, false},
};
constexpr Field kLinkFields[] = {
    {"label", Kind::Text, true},
    {"url", Kind::Text, true},
};
constexpr Field kLauncherFields[] = {
    {"version", Kind::Text, true},
    {"url", Kind::Text, true},
    {"size", Kind::U64, true},
    {"sha256", Kind::Text, true},
};
constexpr Field kCod4xFields[] = {
    {"version", Kind::Text, false},
    {"url", Kind::Text, true},
    {"size", Kind::U64, true},
    {"sha256", Kind::Text, true},
};
constexpr Field kCachedFields[] = {
    {"url", Kind::Text, true},
    {"manifest", Kind::ManifestRecord, true},
};

std::span<const Field> fields_of(Record record) {
  switch (record) {
    case Record::Cached:
      return kCachedFields;
    case Record::Manifest:
      return kManifestFields;
    case Record::File:
      return kFileFields;
    case Record::Link:
      return kLinkFields;
    case Record::Launcher:
      return kLauncherFields;
    case Record::Cod4x:
      return kCod4xFields;
  }
  return {};
}

const char* record_name(Record record) {
  switch (record) {
    case Record::Cached:
      return "struct CachedManifest";
    case Record::Manifest:
      return "struct Manifest";
    case Record::File:
      return "struct FileEntry";
    case Record::Link:
      return "struct Link";
    case Record::Launcher:
      return "struct LauncherUpdate";
    case Record::Cod4x:
      return "struct Cod4xInstaller";
  }
  return "";
}

// Names what a field expects, used after "expected" in type errors. All three list kinds read as
// "a sequence" because a wrong item inside a list is reported by type_error with the element's own
// name.
const char* expected_name(Kind kind) {
  switch (kind) {
    case Kind::U32:
      return "u32";
    case Kind::U64:
      return "u64";
    case Kind::Text:
      return "a string";
    case Kind::Flag:
      return "a boolean";
    case Kind::NullableText:
      return "a string or null";
    case Kind::TextList:
    case Kind::FileList:
    case Kind::LinkList:
      return "a sequence";
    case Kind::NullableLauncher:
      return "struct LauncherUpdate or null";
    case Kind::NullableCod4x:
      return "struct Cod4xInstaller or null";
    case Kind::ManifestRecord:
      return "struct Manifest";
  }
  return "";
}

// Where the next value goes.
struct Slot {
  // Value is a known field of an object, Ignored a value under an unknown key, Element an item of
  // a list being read, and Root the document itself, which must be the root record's object.
  enum class Type { Value, Ignored, Element, Root } type;
  Kind kind{};
  void* target = nullptr;
  Record element_record{};  // for an object element of a list or the root
};

// One open container on the reader's stack. An Object frame tracks which fields have arrived and
// which key awaits its value. A List frame holds the vector to append to. A Skip frame counts
// nested containers so that a whole unknown value is passed over.
struct Frame {
  enum class Type { Object, List, Skip } type;
  // Object
  Record record{};
  void* target = nullptr;
  // Bit i is set once row i of the record's table has arrived; 32 bits cover the largest table's
  // 13 rows.
  std::uint32_t seen = 0;
  // Index of the row whose key was just read, kNone when no key awaits a value, or kUnknown when
  // the key matched no row.
  int pending = kNone;
  // List: `target` is the vector, `kind` its kind
  Kind kind{};
  // Skip: nesting inside a value under an unknown key
  std::size_t depth = 0;

  static constexpr int kNone = -1;
  static constexpr int kUnknown = -2;
};

// Returns the member for row `index` of the record's table. `object` must point to the record's
// type, and the arrays here follow the tables row for row.
void* field_target(Record record, void* object, std::size_t index) {
  switch (record) {
    case Record::Cached: {
      auto* cached = static_cast<CachedManifest*>(object);
      return index == 0 ? static_cast<void*>(&cached->url) : &cached->manifest;
    }
    case Record::Manifest: {
      auto* m = static_cast<Manifest*>(object);
      void* const targets[] = {&m->format,   &m->name,       &m->fs_game, &m->server, &m->mirrors,
                               &m->built_at, &m->files,      &m->motd,    &m->links,  &m->launcher,
                               &m->maps,     &m->extra_maps, &m->cod4x};
      return targets[index];
    }
    case Record::File: {
      auto* f = static_cast<FileEntry*>(object);
      void* const targets[] = {&f->path, &f->size, &f->sha256, &f->optional};
      return targets[index];
    }
    case Record::Link: {
      auto* l = static_cast<Link*>(object);
      return index == 0 ? &l->label : &l->url;
    }
    case Record::Launcher: {
      auto* u = static_cast<LauncherUpdate*>(object);
      void* const targets[] = {&u->version, &u->url, &u->size, &u->sha256};
      return targets[index];
    }
    case Record::Cod4x: {
      auto* c = static_cast<Cod4xInstaller*>(object);
      void* const targets[] = {&c->version, &c->url, &c->size, &c->sha256};
      return targets[index];
    }
  }
  return nullptr;
}

// An iterator over the input that remembers how far the reader got, for error positions.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // `furthest` points to the caller's cursor, which every copy of the iterator shares, so the
  // parser's advances stay visible to fail_here after those copies are gone.
  TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) {
    return a.at_ == b.at_;
  }

 private:
  const char* at_;
  const char** furthest_;
};

// Receives nlohmann's SAX events and writes each value straight into the record tree rooted at
// root_target. Returning false from any handler stops the parse, with message_ holding the reason.
class RecordReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  RecordReader(Record root, void* root_target) : root_(root), root_target_(root_target) {}

  // Null clears an optional field, so an explicit null ends the same way as an absent key; every
  // other kind refuses it.
  bool null() override {
    return scalar([&](const Slot& slot) {
      switch (slot.kind) {
        case Kind::NullableText:
          static_cast<std::optional<std::string>*>(slot.target)->reset();
          return true;
        case Kind::NullableLauncher:
          static_cast<std::optional<LauncherUpdate>*>(slot.target)->reset();
          return true;
        case Kind::NullableCod4x:
          static_cast<std::optional<Cod4xInstaller>*>(slot.target)->reset();
          return true;
        default:
          return type_error("null", slot);
      }
    });
  }

  bool boolean(bool value) override {
    return scalar([&](const Slot& slot) {
      if (slot.kind != Kind::Flag) {
        return type_error(fmt::format("boolean `{}`", value), slot);
      }
      *static_cast<bool*>(slot.target) = value;
      return true;
    });
  }

  // Only numbers written with a minus sign arrive here.
  bool number_integer(number_integer_t value) override {
    return scalar([&](const Slot& slot) {
      // A negative number for an unsigned field is an invalid value, not a wrong type: "size": -1
      // gives "invalid value: integer `-1`, expected u64".
      if (slot.kind == Kind::U32 || slot.kind == Kind::U64) {
        return fail_here(fmt::format("invalid value: integer `{}`, expected {}", value,
                                     expected_name(slot.kind)));
      }
      return type_error(fmt::format("integer `{}`", value), slot);
    });
  }

  bool number_unsigned(number_unsigned_t value) override {
    return scalar([&](const Slot& slot) {
      if (slot.kind == Kind::U64) {
        *static_cast<std::uint64_t*>(slot.target) = value;
        return true;
      }
      if (slot.kind == Kind::U32) {
        // Values above 4294967295 are refused rather than truncated, so "format": 4294967296 fails
        // here instead of storing 0.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
          return fail_here(fmt::format("invalid value: integer `{}`, expected u32", value));
        }
        *static_cast<std::uint32_t*>(slot.target) = static_cast<std::uint32_t>(value);
        return true;
      }
      return type_error(fmt::format("integer `{}`", value), slot);
    });
  }

  // Fractions, exponents, and whole numbers too large for 64 bits: none is a whole number we
  // can hold, whatever the double says.
  bool number_float(number_float_t, const string_t& raw) override {
    return scalar([&](const Slot& slot) {
      // Text without '.', 'e' or 'E' is an integer too large for 64 bits, such as
      // 18446744073709551616. For a numeric field it is reported as an out-of-range integer with
      // its exact text; anything else is a float and a type error.
      const bool whole = raw.find_first_of(".eE") == std::string::npos;
      if (whole && (slot.kind == Kind::U32 || slot.kind == Kind::U64)) {
        return fail_here(
            fmt::format("invalid value: integer `{}`, expected {}", raw, expected_name(slot.kind)));
      }
      return type_error(fmt::format("floating point `{}`", raw), slot);
    });
  }

  bool string(string_t& value) override {
    return scalar([&](const Slot& slot) {
      // Copied, not moved: the reader keeps its buffer's capacity for the next token.
      if (slot.kind == Kind::Text) {
        *static_cast<std::string*>(slot.target) = value;
        return true;
      }
      if (slot.kind == Kind::NullableText) {
        *static_cast<std::optional<std::string>*>(slot.target) = value;
        return true;
      }
      return type_error("string", slot);
    });
  }

  bool binary(binary_t&) override { return fail_here("binary values are not JSON"); }

  // Every container counts against the depth limit first, even inside a skipped value, so an
  // unknown key cannot hide deep nesting.
  bool start_object(std::size_t) override {
    if (!enter()) return false;
    if (skipping()) return true;
    const Slot slot = next_slot();
    if (slot.type == Slot::Type::Ignored) return push_skip();
    if (slot.type == Slot::Type::Root) return push_object(root_, root_target_);
    if (slot.type == Slot::Type::Element) {
      // An object inside a list is a new element: the record is appended first and then filled in
      // place through the pushed frame.
      if (slot.kind == Kind::FileList) {
        auto& files = *static_cast<std::vector<FileEntry>*>(slot.target);
        return push_object(Record::File, &files.emplace_back());
      }
      if (slot.kind == Kind::LinkList) {
        auto& links = *static_cast<std::vector<Link>*>(slot.target);
        return push_object(Record::Link, &links.emplace_back());
      }
      return type_error("map", slot);
    }
    switch (slot.kind) {
      case Kind::NullableLauncher:
        return push_object(Record::Launcher,
                           &static_cast<std::optional<LauncherUpdate>*>(slot.target)->emplace());
      case Kind::NullableCod4x:
        return push_object(Record::Cod4x,
                           &static_cast<std::optional<Cod4xInstaller>*>(slot.target)->emplace());
      case Kind::ManifestRecord:
        return push_object(Record::Manifest, slot.target);
      default:
        return type_error("map", slot);
    }
  }

  // A key that matches no row leaves pending as kUnknown, so the value that follows is skipped. A
  // repeated known key fails at once, for example a second "size" in one file entry.
  bool key(string_t& name) override {
    Frame& frame = stack_.back();
    if (frame.type == Frame::Type::Skip) return true;
    const std::span<const Field> fields = fields_of(frame.record);
    frame.pending = Frame::kUnknown;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != name) continue;
      const std::uint32_t bit = 1u << i;
      if (frame.seen & bit) return fail_here(fmt::format("duplicate field `{}`", name));
      frame.seen |= bit;
      frame.pending = static_cast<int>(i);
      break;
    }
    return true;
  }

  // When the closing brace belongs to a Skip frame, leave_skip pops it. Otherwise the record is
  // complete and each required row must have its bit: a file entry with path and size but no
  // sha256 fails with "missing field `sha256`".
  bool end_object() override {
    if (leave_skip()) return true;
    const Frame& frame = stack_.back();
    const std::span<const Field> fields = fields_of(frame.record);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !(frame.seen & (1u << i))) {
        return fail_here(fmt::format("missing field `{}`", fields[i].name));
      }
    }
    pop();
    return true;
  }

  // Only the three list kinds take an array. An array where a record or scalar is expected, nested
  // in a list, or standing as the document itself is a type error.
  bool start_array(std::size_t) override {
    if (!enter()) return false;
    if (skipping()) return true;
    const Slot slot = next_slot();
    if (slot.type == Slot::Type::Ignored) return push_skip();
    if (slot.type == Slot::Type::Value &&
        (slot.kind == Kind::TextList || slot.kind == Kind::FileList ||
         slot.kind == Kind::LinkList)) {
      stack_.push_back({.type = Frame::Type::List, .target = slot.target, .kind = slot.kind});
      return true;
    }
    return type_error("sequence", slot);
  }

  bool end_array() override {
    if (leave_skip()) return true;
    pop();
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the id.
    std::string_view text = ex.what();
    // Strips a leading "[...] " tag so the message starts at "parse error"; text without that
    // shape is kept whole.
    if (const std::size_t close = text.find("] "); text.starts_with("[") && close != text.npos) {
      text.remove_prefix(close + 2);
    }
    message_ = std::string(text);
    return false;
  }

  void set_input(const char* begin, const char* const* cursor) {
    begin_ = begin;
    cursor_ = cursor;
  }
  const std::string& message() const { return message_; }

 private:
  bool skipping() const { return !stack_.empty() && stack_.back().type == Frame::Type::Skip; }

  // Counts one more open container against the depth limit.
  bool enter() {
    // depth_ counts open containers across all frames, so with kMaxDepth 128 the 129th nested
    // opening fails before any frame is pushed.
    if (++depth_ > kMaxDepth) return fail_here("recursion limit exceeded");
    // A container opened inside a skipped value deepens that Skip frame, so only its matching
    // close pops it.
    if (skipping()) ++stack_.back().depth;
    return true;
  }

  // Closes a container inside a skipped value; true when the close belonged to it.
  bool leave_skip() {
    --depth_;
    if (!skipping()) return false;
    if (--stack_.back().depth == 0) pop();
    return true;
  }

  bool push_skip() {
    stack_.push_back({.type = Frame::Type::Skip, .depth = 1});
    return true;
  }

  bool push_object(Record record, void* target) {
    stack_.push_back({.type = Frame::Type::Object, .record = record, .target = target});
    return true;
  }

  void pop() { stack_.pop_back(); }

  // Where the value now arriving belongs; for an object field this consumes the pending key.
  Slot next_slot() {
    if (stack_.empty()) return {.type = Slot::Type::Root, .element_record = root_};
    Frame& frame = stack_.back();
    if (frame.type == Frame::Type::List) {
      return {.type = Slot::Type::Element, .kind = frame.kind, .target = frame.target};
    }
    const int index = frame.pending;
    // Clearing pending consumes the key, so each key routes exactly one value.
    frame.pending = Frame::kNone;
    // kNone and kUnknown are both negative, so a value with no matching row is ignored.
    if (index < 0) return {.type = Slot::Type::Ignored};
    const Field& field = fields_of(frame.record)[static_cast<std::size_t>(index)];
    return {.type = Slot::Type::Value,
            .kind = field.kind,
            .target = field_target(frame.record, frame.target, static_cast<std::size_t>(index))};
  }

  // Shared path of every scalar handler. It routes the value through next_slot, lets `store` write
  // a known field, turns a text-list item into a freshly appended string, and rejects scalars
  // where a record is required.
  template <typename Store>
  bool scalar(Store store) {
    if (skipping()) return true;
    Slot slot = next_slot();
    switch (slot.type) {
      case Slot::Type::Ignored:
        return true;
      case Slot::Type::Root:
        return fail_here(
            fmt::format("invalid type: a scalar value, expected {}", record_name(root_)));
      case Slot::Type::Element:
        // Only text lists hold scalars; a scalar in the files or links array reports the element
        // record it should have been.
        if (slot.kind != Kind::TextList) {
          return fail_here(
              fmt::format("invalid type: a scalar value, expected {}",
                          record_name(slot.kind == Kind::FileList ? Record::File : Record::Link)));
        }
        // The item is appended and then stored as Text, so a non-string item such as 5 in
        // "mirrors" fails with "expected a string".
        slot.kind = Kind::Text;
        slot.target = &static_cast<std::vector<std::string>*>(slot.target)->emplace_back();
        return store(slot);
      case Slot::Type::Value:
        return store(slot);
    }
    return false;
  }

  bool type_error(std::string_view found, const Slot& slot) {
    const char* expected = "";
    if (slot.type == Slot::Type::Root) {
      expected = record_name(root_);
    } else if (slot.type == Slot::Type::Element) {
      expected = slot.kind == Kind::FileList   ? record_name(Record::File)
                 : slot.kind == Kind::LinkList ? record_name(Record::Link)
                                               : "a string";
    } else {
      expected = expected_name(slot.kind);
    }
    return fail_here(fmt::format("invalid type: {}, expected {}", found, expected));
  }

  // Our own errors carry the position the reader had reached, as line and column.
  bool fail_here(std::string_view what) {
    // Scans from the input's start up to the cursor on each failure. Line is one plus the newlines
    // passed, and column is the byte count since the last newline, so multibyte characters widen
    // it.
    const char* end = *cursor_;
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* p = begin_; p < end; ++p) {
      if (*p == '\n') {
        ++line;
        line_start = p + 1;
      }
    }
    message_ = fmt::format("{} at line {} column {}", what, line, end - line_start);
    return false;
  }

  Record root_;
  void* root_target_;
  std::vector<Frame> stack_;
  std::size_t depth_ = 0;
  std::string message_;
  const char* begin_ = nullptr;
  const char* const* cursor_ = nullptr;
};

template <typename T>
Result<T> read_record(std::string_view bytes, Record root) {
  // The reader writes into `value` through raw pointers, so `value` must outlive the parse; it is
  // returned only when every handler succeeded.
  T value{};
  RecordReader reader(root, &value);
  // cursor is the single shared position: the iterators advance it, and fail_here reads it through
  // the pointer passed to set_input, so set_input must come before parsing.
  const char* cursor = bytes.data();
  reader.set_input(bytes.data(), &cursor);
  const TrackingIterator first(bytes.data(), &cursor);
  const TrackingIterator last(bytes.data() + bytes.size(), &cursor);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(first, last, &reader);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!ok) return fail(reader.message().empty() ? "invalid JSON" : reader.message());
  return value;
}

}  // namespace

// Both entry points run this reader with a different root record. Only the JSON shape is checked
// here; the rules are checked separately.
Result<Manifest> Manifest::from_json(std::string_view bytes) {
  return read_record<Manifest>(bytes, Record::Manifest);
}

Result<CachedManifest> CachedManifest::from_json(std::string_view bytes) {
  return read_record<CachedManifest>(bytes, Record::Cached);
}

}  // namespace zenthor
