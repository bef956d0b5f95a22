#pragma once

// The file list the screen tests and the screenshot renderer show: the community's own name,
// server and build time, no files.

#include "core/manifest/manifest.hpp"

namespace zenthor::test {

inline Manifest sample_manifest() {
  Manifest manifest;
  manifest.format = 1;
  manifest.name = "VELMORA Zenthor";
  manifest.fs_game = "mods/zenthor";
  manifest.server = "127.0.0.1:28960";
  manifest.mirrors = {"http://127.0.0.1:1/files"};
  manifest.built_at = "2026-12-01T10:20:30Z";
  return manifest;
}

}  // namespace zenthor::test
