// What the direct reader checks before it reads: the parts of the rules of json_reader.hpp that
// simdjson's parse alone does not keep exactly as the exact reader does.

#include "core/foundation/json_direct.hpp"

#include <algorithm>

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

bool parse(std::string_view bytes, std::size_t room_after, simdjson::dom::parser& parser,
           element& root) {
  // Refused by simdjson 3.0 too, but skipped by some of its versions.
  if (bytes.starts_with("\xEF\xBB\xBF")) return false;
  // The parsed document holds a negative zero as a plain 0, which an unsigned member must refuse.
  if (holds_negative_zero(bytes)) return false;
  // simdjson does not count an innermost empty object or array against its limit, and refuses
  // nesting as deep as its limit otherwise: with the exact reader's limit, every text it takes is
  // within that limit, and a text at the limit whose innermost value is not empty is left to the
  // exact reader.
  if (parser.allocate(std::max<std::size_t>(bytes.size(), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY),
                      kMaxDepth) != simdjson::SUCCESS) {
    return false;
  }
  const bool copy = room_after < simdjson::SIMDJSON_PADDING;
  return parser.parse(bytes.data(), bytes.size(), copy).get(root) == simdjson::SUCCESS;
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
