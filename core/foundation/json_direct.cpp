// What the direct reader checks before it reads: the parts of the rules of json_reader.hpp that
// simdjson's parse alone does not keep exactly as the exact reader does.

#include "core/foundation/json_direct.hpp"

namespace zenthor::json::direct {

namespace {

bool ends_negative_zero(std::string_view text, std::size_t minus) {
  if (minus + 2 == text.size()) return true;
  const char next = text[minus + 2];
  return (next < '0' || next > '9') && next != '.' && next != 'e' && next != 'E';
}

// True when the text holds "-0" as a whole number (not followed by a digit, a fraction or an
// exponent), outside every string. A text with no "-0" at all is passed over at memchr speed;
// one with such a name in it ("mod-0_a.iwd") is walked once to tell strings from numbers.
bool holds_negative_zero(std::string_view text) {
  bool candidate = false;
  for (std::size_t at = text.find("-0"); at != std::string_view::npos && !candidate;
       at = text.find("-0", at + 1)) {
    candidate = ends_negative_zero(text, at);
  }
  if (!candidate) return false;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0' &&
               ends_negative_zero(text, i)) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// The deepest an unread value may go below its key before the text is left to the exact reader,
// whose limit (kMaxDepth, counted from the root) it then stays well within.
constexpr std::size_t kMaxUnreadDepth = kMaxDepth / 2;

simdjson::ondemand::parser& thread_parser() {
  thread_local simdjson::ondemand::parser parser;
  return parser;
}

bool well_formed(value v, std::size_t depth_left) {
  simdjson::ondemand::json_type type;
  if (v.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case simdjson::ondemand::json_type::array: {
      simdjson::ondemand::array items;
      if (depth_left == 0 || v.get_array().get(items) != simdjson::SUCCESS) return false;
      for (auto element : items) {
        value item;
        if (std::move(element).get(item) != simdjson::SUCCESS ||
            !well_formed(item, depth_left - 1)) {
          return false;
        }
      }
      return true;
    }
    case simdjson::ondemand::json_type::object: {
      simdjson::ondemand::object members;
      if (depth_left == 0 || v.get_object().get(members) != simdjson::SUCCESS) return false;
      // Keys given twice below an unknown key are the exact reader's to take as well.
      for (auto field : members) {
        simdjson::ondemand::field member;
        std::string_view key;
        if (std::move(field).get(member) != simdjson::SUCCESS || !key_of(member, key) ||
            !well_formed(member.value(), depth_left - 1)) {
          return false;
        }
      }
      return true;
    }
    case simdjson::ondemand::json_type::number: {
      simdjson::ondemand::number number;
      return v.get_number().get(number) == simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::string: {
      std::string_view text;
      return text_of(v, text);
    }
    case simdjson::ondemand::json_type::boolean: {
      bool flag = false;
      return v.get_bool().get(flag) == simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::null:
      return is_null(v);
  }
  return false;
}

}  // namespace

bool start(std::string_view bytes, std::size_t room_after, Document& document) {
  // Refused by simdjson 3.0 too, but skipped by some of its versions.
  if (bytes.starts_with("\xEF\xBB\xBF")) return false;
  // simdjson reads a negative zero as a plain 0, which an unsigned member must refuse.
  if (holds_negative_zero(bytes)) return false;
  simdjson::ondemand::parser& parser = thread_parser();
  if ((parser.capacity() < bytes.size() || parser.max_depth() != kMaxDepth) &&
      parser.allocate(bytes.size(), kMaxDepth) != simdjson::SUCCESS) {
    return false;
  }
  simdjson::padded_string_view text;
  if (room_after >= simdjson::SIMDJSON_PADDING) {
    text = simdjson::padded_string_view(bytes.data(), bytes.size(), bytes.size() + room_after);
  } else {
    document.copy_ = simdjson::padded_string(bytes);
    text = document.copy_;
  }
  // The whole text's UTF-8 and the characters of its strings are checked here, before any
  // value is read.
  return parser.iterate(text).get(document.document_) == simdjson::SUCCESS;
}

bool Document::root(value& out) { return document_.get_value().get(out) == simdjson::SUCCESS; }

bool Document::ends_here() {
  // Past the root value there is only the end: the current location is then out of bounds.
  const char* location = nullptr;
  return document_.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

bool is_null(value v) {
  bool null = false;
  return v.is_null().get(null) == simdjson::SUCCESS && null;
}

bool well_formed(value v) { return well_formed(v, kMaxUnreadDepth); }

bool text_of(value v, std::string_view& out) {
  // The token runs from the opening quote to the next token, white space included; simdjson has
  // checked the characters of every text already.
  const std::string_view token = v.raw_json_token();
  const std::size_t close = token.rfind('"');
  if (token.empty() || token.front() != '"' || close == 0 || close == std::string_view::npos) {
    return false;
  }
  const std::string_view inside = token.substr(1, close - 1);
  if (inside.find('\\') != std::string_view::npos) {
    return v.get_string().get(out) == simdjson::SUCCESS;
  }
  simdjson::ondemand::raw_json_string raw;
  if (v.get_raw_json_string().get(raw) != simdjson::SUCCESS) return false;
  out = inside;
  return true;
}

bool key_of(simdjson::ondemand::field& member, std::string_view& out) {
  // A key is followed by its closing quote within the text, as simdjson has checked.
  const char* const start = member.key().raw();
  const char* end = start;
  while (*end != '"' && *end != '\\') ++end;
  if (*end == '\\') return member.unescaped_key().get(out) == simdjson::SUCCESS;
  out = std::string_view(start, static_cast<std::size_t>(end - start));
  return true;
}

bool UnknownKeys::first_time(std::string_view key) {
  if (many_) return many_->insert(key).second;
  for (std::size_t i = 0; i < count_; ++i) {
    if (std::string_view(few_[i].data, few_[i].size) == key) return false;
  }
  if (count_ < few_.size()) {
    few_[count_++] = {key.data(), key.size()};
    return true;
  }
  many_ = std::make_unique<std::unordered_set<std::string_view>>();
  for (const Key& seen : few_) many_->emplace(seen.data, seen.size);
  return many_->insert(key).second;
}

}  // namespace zenthor::json::direct
