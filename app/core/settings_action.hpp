#pragma once

#include <string>
#include <variant>

namespace zenthor {

// What the settings screen asks for. Typing changes the edit buffers only through Edit, so the
// screen never changes state while it draws; the settings themselves change only through
// SaveAndRecheck, the after-launch choice and the start of a backup.
struct SettingsAction {
  enum class Field { GameDir, PlayerName, ManifestUrl, ServerOverride, ExtraArgs, BackupDir };

  struct Edit {
    Field field = Field::GameDir;
    std::string text;
    friend bool operator==(const Edit&, const Edit&) = default;
  };
  struct SetWorkers {
    int workers = 6;
    friend bool operator==(const SetWorkers&, const SetWorkers&) = default;
  };
  struct Detect {
    friend bool operator==(const Detect&, const Detect&) = default;
  };
  struct OpenGameFolder {
    friend bool operator==(const OpenGameFolder&, const OpenGameFolder&) = default;
  };
  struct GetCod4x {
    friend bool operator==(const GetCod4x&, const GetCod4x&) = default;
  };
  struct SaveAndRecheck {
    friend bool operator==(const SaveAndRecheck&, const SaveAndRecheck&) = default;
  };
  struct StartBackup {
    friend bool operator==(const StartBackup&, const StartBackup&) = default;
  };
  struct CancelBackup {
    friend bool operator==(const CancelBackup&, const CancelBackup&) = default;
  };
  struct UseBackup {
    friend bool operator==(const UseBackup&, const UseBackup&) = default;
  };
  struct OpenBackupFolder {
    friend bool operator==(const OpenBackupFolder&, const OpenBackupFolder&) = default;
  };
  struct VerifyAllFiles {
    friend bool operator==(const VerifyAllFiles&, const VerifyAllFiles&) = default;
  };
  struct OpenLogFolder {
    friend bool operator==(const OpenLogFolder&, const OpenLogFolder&) = default;
  };

  std::variant<Edit, SetWorkers, Detect, OpenGameFolder, GetCod4x, SaveAndRecheck, StartBackup,
               CancelBackup, UseBackup, OpenBackupFolder, VerifyAllFiles, OpenLogFolder>
      value;

  friend bool operator==(const SettingsAction&, const SettingsAction&) = default;
};

// The CoD4x project's site, where the client is downloaded.
inline constexpr const char* kCod4xWebSite = "https://cod4x.ovh/";

}  // namespace zenthor
