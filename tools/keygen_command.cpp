// zenthor keygen: the host's signing key for file lists. The private key stays with the host
// (owner-only file); the public key line goes into players' launcher.json or the build.

#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "core/foundation/file_io.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"
#include "tools/command.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

struct KeygenOptions {
  std::string out;
};

int run_keygen(const KeygenOptions& options) {
  const fs::path out = platform::path_from_utf8(options.out);
  Result<ListSigningKey> key = generate_list_key();
  if (!key) {
    print_error("Could not make a key: " + key.error().to_string());
    return kExitFailed;
  }
  if (out.has_parent_path()) {
    if (Status created = create_folders(out.parent_path()); !created) {
      print_error("Could not write the key: " + created.error().to_string());
      return kExitFailed;
    }
  }
  // A key is never replaced: players who have its public key would refuse every list signed
  // with the new one, and the old key would be gone. The file is made only where nothing is,
  // in one step, so that no other writer can slip one in between a look and the write.
  if (Status written = create_private_file(out, key->private_pem); !written) {
    std::string message = "Could not write the key: " + written.error().to_string();
    if (platform::link_status(out)) {
      message += " (a new key needs a new file; see docs/security.md on changing keys)";
    }
    print_error(message);
    return kExitFailed;
  }
  print_line(key->public_key);
  return kExitOk;
}

}  // namespace

Command add_keygen_command(CLI::App& app) {
  auto options = std::make_shared<KeygenOptions>();
  CLI::App* command = app.add_subcommand(
      "keygen",
      "Make a key for signing file lists: writes the private key to KEYFILE (readable by you "
      "only; keep it off the file host) and prints the public key, one line, for players' "
      "launcher.json (manifest_public_key).");
  command->add_option("--out", options->out, "The new private key file (must not exist)")
      ->required();
  return Command{command, [options] { return run_keygen(*options); }};
}

}  // namespace zenthor::cli
