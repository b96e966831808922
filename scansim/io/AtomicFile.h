#pragma once
// Files that scansim writes are complete or absent: the text goes to a temporary file beside the target, is flushed to
// the disk and only then renamed over the target, so a failure at any point leaves an existing file as it was.

#include <string>

namespace scansim {

// Writes `text` to the file `requested` names, atomically. Throws FileError naming the file and the reason when it
// cannot.
void writeFileAtomically(const std::string& requested, const std::string& text);

// The file that a write to `path` replaces: a symbolic link is followed, so that the link stays and its target gets
// the new text. Throws FileError when the path names something other than a regular file (a folder, a device).
std::string replaceableTarget(const std::string& path);

// Reads a whole file. Throws FileError when it cannot be opened or is larger than `maxBytes`.
std::string readWholeFile(const std::string& path, std::size_t maxBytes);

} // namespace scansim
