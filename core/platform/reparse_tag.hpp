#pragma once

// Which Windows reparse points are links. A reparse point carries a tag saying what kind it is:
// symbolic links, junctions and mount points (and the other name surrogates, such as the links
// WSL makes) stand for another name and are never followed; every other tag (a deduplicated
// file, a cloud placeholder, a compressed system file) is the file or folder itself, read and
// copied like any other. Kept apart from the Windows code so that the table is tested on every
// system: Wine cannot make the tags that are not links.

#include <cstdint>

namespace zenthor::platform {

// The tags named in the tests and the code (Microsoft's published values).
inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003;  // junctions, mount points
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kReparseTagDedup = 0x80000013;
inline constexpr std::uint32_t kReparseTagWof = 0x80000017;        // compressed system files
inline constexpr std::uint32_t kReparseTagCloud = 0x9000001A;      // OneDrive and others
inline constexpr std::uint32_t kReparseTagLxSymlink = 0xA000001D;  // WSL's links
// What a listing gives when it does not tell the tag (Wine's does not).
inline constexpr std::uint32_t kReparseTagUnknown = 0;

// Whether a reparse point with `tag` is a link. An unknown tag counts as one: a link is never
// followed, and nothing else can be told apart from it.
bool reparse_tag_is_link(std::uint32_t tag);

}  // namespace zenthor::platform
