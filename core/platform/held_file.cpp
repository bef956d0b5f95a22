/*
 * Opens a downloaded program through the system's holding call, then reads it whole through that
 * same handle and compares its size and SHA-256 with the expected values. Only a file that passes
 * becomes a HeldFile. rename_to moves it through that handle. Failures specific to this check use
 * a private error category with two codes.
 */
#include "core/platform/held_file.hpp"

#include <array>
#include <cstddef>
#include <vector>

#include "core/platform/held_file_native.hpp"
#include "core/platform/sha256.hpp"

namespace zenthor::platform {

namespace {

constexpr int kFileChanged = 1;
constexpr int kNotPrivate = 2;

class HeldFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "zenthor.held_file"; }
  // Any code other than kFileChanged, not only kNotPrivate, gets the not-private text.
  std::string message(int code) const override {
    if (code == kFileChanged) {
      return "the file is not the one that was downloaded and verified (its size or SHA-256 "
             "differs)";
    }
    return "the file or its folder may be changed by another user";
  }
};

const HeldFileCategory& held_file_category() {
  static const HeldFileCategory category;
  return category;
}

// Two digits per byte, high nibble first: 0xA5 gives "a5", so 32 bytes give 64 characters.
std::string lower_hex(const Sha256::Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

// Only ASCII letters change, so an expected digest in upper case still equals lower_hex's output.
std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

std::error_code file_changed() { return {kFileChanged, held_file_category()}; }
std::error_code not_private() { return {kNotPrivate, held_file_category()}; }

namespace {

// The whole file read through the held handle.
std::error_code check_held_contents(FileHandle& file, const ExpectedFile& expected) {
  auto status = file.status();
  if (!status) return status.error();
  // The size from status is checked first, so a file of the wrong length is never hashed.
  if (status->size != expected.size) return file_changed();
  auto digest = Sha256::start();
  if (!digest) return std::make_error_code(std::errc::io_error);
  std::vector<std::byte> buffer(1 << 20);
  std::uint64_t total = 0;
  for (;;) {
    // Reads at the running offset until a read returns zero bytes.
    auto got = file.read_at(total, buffer);
    if (!got) return got.error();
    if (*got == 0) break;
    if (!digest->update(std::span(buffer.data(), *got))) {
      return std::make_error_code(std::errc::io_error);
    }
    total += *got;
  }
  auto finished = digest->finish();
  if (!finished) return std::make_error_code(std::errc::io_error);
  // The count actually read is checked again, since it can differ from the size status reported.
  if (total != expected.size || lower_hex(*finished) != lower_case(expected.sha256)) {
    return file_changed();
  }
  return {};
}

}  // namespace

std::expected<HeldFile, std::error_code> HeldFile::open_verified(const std::filesystem::path& path,
                                                                 const ExpectedFile& expected,
                                                                 HeldFor use) {
  auto file = open_for_holding(path, use);
  if (!file) return std::unexpected(file.error());
  // On a mismatch the opened handle is dropped here, so no HeldFile is made.
  if (auto changed = check_held_contents(*file, expected)) return std::unexpected(changed);
  return HeldFile(path, std::move(*file));
}

std::error_code HeldFile::rename_to(const std::filesystem::path& target) {
  if (auto failed = rename_held(file_, path_, target)) return failed;
  // path_ changes only after the rename succeeded.
  path_ = target;
  return {};
}

}  // namespace zenthor::platform
