#include "core/sync/hash_cache_file.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace zenthor {
namespace {

using json = nlohmann::json;

// Builds the entries straight from the parser's events, so that a huge "mtime_ns" is seen as its
// own digits rather than as a rounded double.
class CacheReader : public nlohmann::json_sax<json> {
 public:
  CacheEntries take() { return std::move(entries_); }
  bool complete() const { return saw_entries_ && levels_.empty(); }

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override {
    return scalar();
  }  // negative: no field takes it
  bool number_unsigned(number_unsigned_t value) override {
    if (skip_depth_ > 0) return true;
    if (next_ == Next::Size) return take_size(value);
    if (next_ == Next::Mtime) return take_mtime(value);
    return scalar();
  }
  bool number_float(number_float_t, const string_t& raw) override {
    if (skip_depth_ > 0) return true;
    // Integers beyond 64 bits arrive here with their exact text.
    if (next_ == Next::Mtime) {
      auto value = mtime_from_decimal(raw);
      return value && take_mtime(*value);
    }
    return scalar();
  }
  bool string(string_t& value) override {
    if (skip_depth_ > 0) return true;
    if (next_ == Next::Sha256) {
      entry_.sha256 = std::move(value);
      has_sha256_ = true;
      next_ = Next::Ignored;
      return true;
    }
    return scalar();
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (skip_depth_ > 0 || next_ == Next::Ignored) return start_skip();
    switch (next_) {
      case Next::Document:
        levels_.push_back(Level::Top);
        break;
      case Next::Entries:
        saw_entries_ = true;
        entries_.clear();  // a repeated "entries" member replaces the earlier one
        levels_.push_back(Level::Entries);
        break;
      case Next::Entry:
        entry_ = CacheEntry{};
        has_size_ = has_mtime_ = has_sha256_ = false;
        levels_.push_back(Level::Entry);
        break;
      default:
        return false;
    }
    next_ = Next::Ignored;
    return true;
  }

  bool key(string_t& name) override {
    if (skip_depth_ > 0) return true;
    switch (levels_.back()) {
      case Level::Top:
        next_ = name == "entries" ? Next::Entries : Next::Ignored;
        break;
      case Level::Entries:
        key_ = std::move(name);
        next_ = Next::Entry;
        break;
      case Level::Entry:
        next_ = name == "size"       ? Next::Size
                : name == "mtime_ns" ? Next::Mtime
                : name == "sha256"   ? Next::Sha256
                                     : Next::Ignored;
        break;
    }
    return true;
  }

  bool end_object() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (levels_.back() == Level::Entry) {
      if (!has_size_ || !has_mtime_ || !has_sha256_) return false;
      entries_.insert_or_assign(std::move(key_), std::move(entry_));
    }
    levels_.pop_back();
    next_ = Next::Ignored;
    return true;
  }

  bool start_array(std::size_t) override {
    if (skip_depth_ > 0 || next_ == Next::Ignored) return start_skip();
    return false;
  }
  bool end_array() override {
    --skip_depth_;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Level { Top, Entries, Entry };
  // What the next value must be.
  enum class Next { Document, Entries, Entry, Size, Mtime, Sha256, Ignored };

  // A plain value: fine where it is ignored, wrong anywhere else.
  bool scalar() {
    if (skip_depth_ > 0) return true;
    return next_ == Next::Ignored && !levels_.empty();
  }
  bool start_skip() {
    if (levels_.empty()) return false;  // a document that is not an object
    ++skip_depth_;
    return true;
  }
  bool take_size(std::uint64_t value) {
    entry_.size = value;
    has_size_ = true;
    next_ = Next::Ignored;
    return true;
  }
  bool take_mtime(MtimeNs value) {
    entry_.mtime_ns = value;
    has_mtime_ = true;
    next_ = Next::Ignored;
    return true;
  }

  std::vector<Level> levels_;
  Next next_ = Next::Document;
  std::size_t skip_depth_ = 0;
  CacheEntries entries_;
  std::string key_;
  CacheEntry entry_;
  bool has_size_ = false, has_mtime_ = false, has_sha256_ = false;
  bool saw_entries_ = false;
};

// A JSON string literal; bytes that are not UTF-8 are replaced rather than thrown over.
std::string quoted(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::optional<CacheEntries> parse_hash_cache(std::string_view text) {
  CacheReader reader;
  try {
    if (!json::sax_parse(text, &reader, json::input_format_t::json, true)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!reader.complete()) return std::nullopt;
  return reader.take();
}

std::string hash_cache_json(const CacheEntries& entries) {
  std::string out = "{\"entries\":{";
  bool first = true;
  for (const auto& [key, entry] : entries) {
    if (!first) out += ',';
    first = false;
    out += quoted(key);
    out += ":{\"size\":";
    out += std::to_string(entry.size);
    out += ",\"mtime_ns\":";
    out += mtime_to_decimal(entry.mtime_ns);
    out += ",\"sha256\":";
    out += quoted(entry.sha256);
    out += '}';
  }
  out += "}}";
  return out;
}

std::string mtime_to_decimal(MtimeNs value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::optional<MtimeNs> mtime_from_decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  constexpr MtimeNs kMax = ~MtimeNs{0};
  MtimeNs value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<unsigned>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace zenthor
