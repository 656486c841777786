/*
 * Gives each FileError its text and builds the whole-file writes on the platform's own primitives.
 * WriteWholeFile goes through Open, Write and Commit and stops at the first error.
 */
#include "platform/files/files.h"

namespace platform {

const char* ToString(FileError error)
{
    switch (error) {
    case FileError::None:
        return "no error";
    case FileError::NotFound:
        return "the file does not exist";
    case FileError::AccessDenied:
        return "access denied";
    case FileError::NotARegularFile:
        return "not a regular file";
    case FileError::TooLarge:
        return "the file is too large";
    case FileError::ReadFailed:
        return "the file could not be read";
    case FileError::WriteFailed:
        return "the file could not be written (is the disk full?)";
    case FileError::RenameFailed:
        return "the new file could not replace the old one";
    case FileError::Other:
        return "file error";
    }
    return "file error";
}

FileError WriteWholeFile(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer;
    if (const FileError error = writer.Open(path); error != FileError::None) {
        return error;
    }
    if (const FileError error = writer.Write(bytes); error != FileError::None) {
        // The writer's destructor removes the temporary file on this way out.
        return error;
    }
    return writer.Commit();
}

FileError RewriteFile(const std::string& path, std::string_view bytes)
{
    // Write and Commit do not report AccessDenied, so that answer comes from Open, with the target
    // still untouched.
    const FileError error = WriteWholeFile(path, bytes);
    // the temporary file could not be created: a folder that takes no new file may still hold a writable one
    if (error != FileError::AccessDenied || CheckRegularFile(path) != FileError::None) {
        return error;
    }
    // Last resort, as it empties the file before the new bytes are in.
    return OverwriteFileInPlace(path, bytes);
}

}  // namespace platform
