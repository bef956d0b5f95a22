// Writing the file list records: the indented form of a local file list and the compact form of
// manifest-cache.json. Same keys, same order, same omissions in both; only the layout differs.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/manifest/manifest.hpp"

namespace zenthor {

namespace {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;  // UTF-8 passes through unchanged
        }
    }
  }
  out += '"';
}

void append_number(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

// Lays out objects and lists either compactly or with two spaces per level.
class JsonWriter {
 public:
  explicit JsonWriter(bool indented) : indented_(indented) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_list() { open('['); }
  void end_list() { close(']'); }

  void key(std::string_view name) {
    next_item();
    append_string(out_, name);
    out_ += indented_ ? ": " : ":";
    after_key_ = true;
  }

  void value(std::string_view text) {
    next_item();
    append_string(out_, text);
  }
  void value(std::uint64_t number) {
    next_item();
    append_number(out_, number);
  }
  void value_true() {
    next_item();
    out_ += "true";
  }

  std::string take() { return std::move(out_); }

 private:
  void open(char bracket) {
    next_item();
    out_ += bracket;
    ++depth_;
    first_ = true;
  }

  void close(char bracket) {
    --depth_;
    if (!first_) newline();  // an empty container stays "[]" or "{}"
    out_ += bracket;
    first_ = false;
  }

  // Separates a new member or element from the previous one; a value right after its key
  // stays on the key's line.
  void next_item() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (depth_ == 0) return;
    if (!first_) out_ += ',';
    newline();
    first_ = false;
  }

  void newline() {
    if (!indented_) return;
    out_ += '\n';
    out_.append(depth_ * 2, ' ');
  }

  bool indented_;
  std::string out_;
  std::size_t depth_ = 0;
  bool first_ = true;
  bool after_key_ = false;
};

void write_text_list(JsonWriter& w, std::string_view name, const std::vector<std::string>& list) {
  w.key(name);
  w.begin_list();
  for (const std::string& item : list) w.value(item);
  w.end_list();
}

void write_download(JsonWriter& w, std::string_view name, const std::string& version,
                    const std::string& url, std::uint64_t size, const std::string& sha256) {
  w.key(name);
  w.begin_object();
  w.key("version");
  w.value(version);
  w.key("url");
  w.value(url);
  w.key("size");
  w.value(size);
  w.key("sha256");
  w.value(sha256);
  w.end_object();
}

void write_manifest(JsonWriter& w, const Manifest& m) {
  w.begin_object();
  w.key("format");
  w.value(std::uint64_t{m.format});
  w.key("name");
  w.value(m.name);
  w.key("fs_game");
  w.value(m.fs_game);
  w.key("server");
  w.value(m.server);
  write_text_list(w, "mirrors", m.mirrors);
  w.key("built_at");
  w.value(m.built_at);
  w.key("files");
  w.begin_list();
  for (const FileEntry& file : m.files) {
    w.begin_object();
    w.key("path");
    w.value(file.path);
    w.key("size");
    w.value(file.size);
    w.key("sha256");
    w.value(file.sha256);
    if (file.optional) {
      w.key("optional");
      w.value_true();
    }
    w.end_object();
  }
  w.end_list();
  if (m.motd) {
    w.key("motd");
    w.value(*m.motd);
  }
  if (!m.links.empty()) {
    w.key("links");
    w.begin_list();
    for (const Link& link : m.links) {
      w.begin_object();
      w.key("label");
      w.value(link.label);
      w.key("url");
      w.value(link.url);
      w.end_object();
    }
    w.end_list();
  }
  if (m.launcher) {
    const LauncherUpdate& u = *m.launcher;
    write_download(w, "launcher", u.version, u.url, u.size, u.sha256);
  }
  if (!m.maps.empty()) write_text_list(w, "maps", m.maps);
  if (!m.extra_maps.empty()) write_text_list(w, "extra_maps", m.extra_maps);
  if (m.cod4x) {
    const Cod4xInstaller& c = *m.cod4x;
    write_download(w, "cod4x", c.version, c.url, c.size, c.sha256);
  }
  w.end_object();
}

}  // namespace

std::string Manifest::to_json_indented() const {
  JsonWriter writer(true);
  write_manifest(writer, *this);
  return writer.take();
}

std::string CachedManifest::to_json(std::string_view url, const Manifest& manifest) {
  JsonWriter writer(false);
  writer.begin_object();
  writer.key("url");
  writer.value(url);
  writer.key("manifest");
  write_manifest(writer, manifest);
  writer.end_object();
  return writer.take();
}

}  // namespace zenthor
