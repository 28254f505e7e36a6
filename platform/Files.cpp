/*
 * Wraps POSIX file calls so that every read goes through one gate, OpenRegular, which opens
 * without blocking, keeps only regular files and turns anything else into readable error text.
 * OpenRegularFile, OpenRegularFileStream and InputFile::Open all reach it, and it asks a test
 * hook, keyed by device and inode and guarded by a mutex, whether this file's reads should fail.
 * InputFile and OutputFile own one descriptor each, are moved rather than copied, and read or
 * write in chunks of at most 1 GiB, retrying on EINTR. WriteWholeFile creates or truncates,
 * writes, fsyncs and closes in that order, and SyncParentFolder makes a rename in the target's
 * folder durable.
 */
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ridgeforge::platform {
namespace {

// A null `error` means the caller wants no text, so every function here takes `error` as optional.
void SetError(std::string* error, int errorNumber) {
    if (error) *error = SystemErrorText(errorNumber);
}

// Why a name that is no regular file is not read: a folder in the system's
// own words, anything else by its kind, where the system would only say
// "Invalid argument".
void SetNotRegularError(std::string* error, mode_t mode) {
    // Only a folder has a fitting errno, EISDIR; pipes, devices and sockets get the wording from
    // NotARegularFileText.
    if (S_ISDIR(mode)) {
        SetError(error, EISDIR);
    } else if (error) {
        *error = NotARegularFileText(mode);
    }
}

// The test hook: the file whose reads fail, and with what.
struct RefusedFile {
    // The file is matched by device and inode, not by name, so another path or hard link to the
    // same file is refused too.
    bool set = false;
    dev_t device = 0;
    ino_t inode = 0;
    int errorNumber = 0;
};
// RefuseReadingFile writes `refused` and RefusalOf reads it from whatever thread opens a file;
// both hold this mutex.
std::mutex refusedMutex;
RefusedFile refused;

// The hook's error for the open file, 0 when it is not the refused one.
int RefusalOf(const struct stat& info) {
    const std::lock_guard lock(refusedMutex);
    return refused.set && refused.device == info.st_dev && refused.inode == info.st_ino ? refused.errorNumber : 0;
}

// Opens without waiting and keeps the descriptor only for a regular file;
// `size` is its size when opened.
int OpenRegular(const std::filesystem::path& path, std::uint64_t& size, std::string* error) {
    // O_NONBLOCK keeps the open of a FIFO with no writer from hanging, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetError(error, errno);
        return -1;
    }
    struct stat info {};
    // The descriptor is examined rather than the path, so the checks apply to what was actually
    // opened, even if the name changed in between.
    const bool examined = ::fstat(fd, &info) == 0;
    if (!examined) {
        SetError(error, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        SetNotRegularError(error, info.st_mode);
        ::close(fd);
        return -1;
    }
    // The hook runs last, so a refused file fails with the chosen errno only once it has passed as
    // a regular file.
    if (const int refusal = RefusalOf(info); refusal != 0) {
        SetError(error, refusal);
        ::close(fd);
        return -1;
    }
    // Regular files ignore the flag, but whoever reads on should see plain blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // InputFile::ReadAt uses this size as how much there is to read.
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

}  // namespace

std::string SystemErrorText(int errorNumber) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("Unknown error");
}

std::string NotARegularFileText(unsigned mode) {
    // Devices of both kinds share one wording; any other kind falls to the general text.
    if (S_ISFIFO(mode)) return "it is a pipe (FIFO), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

std::optional<std::uint64_t> FileSize(const std::filesystem::path& path, std::string* error) {
    struct stat info {};
    // stat follows links, so a link to a regular file reports the target's size.
    if (::stat(path.c_str(), &info) != 0) {
        SetError(error, errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        SetNotRegularError(error, info.st_mode);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileStamp> StampOfFile(const std::filesystem::path& path, std::string* error) {
    struct stat info {};
    // No regular-file test here: any kind of file gets a stamp. The change time moves on metadata
    // changes that leave the modified time alone.
    if (::stat(path.c_str(), &info) != 0) {
        SetError(error, errno);
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    return stamp;
}

int OpenRegularFile(const std::filesystem::path& path, std::string* error) {
    std::uint64_t size = 0;
    return OpenRegular(path, size, error);
}

std::FILE* OpenRegularFileStream(const std::filesystem::path& path, std::string* error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor and fclose closes it; on failure it is closed here
    // so it is not leaked.
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        SetError(error, errno);
        ::close(fd);
    }
    return stream;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::uint64_t maxBytes,
                   std::string* error) {
    bytes.clear();
    const InputFile file = InputFile::Open(path, error);
    if (!file.IsOpen()) return false;
    // The limit is held against the size seen at open, before any memory is allocated; EFBIG names
    // the refusal.
    if (file.Size() > maxBytes) {
        SetError(error, EFBIG);
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(file.Size()));
    } catch (const std::bad_alloc&) {
        SetError(error, ENOMEM);
        return false;
    }
    // A file that shrank meanwhile gives what is left; one that grew, what it held when opened.
    const std::optional<std::size_t> got = file.ReadAt(0, bytes.data(), bytes.size(), error);
    if (!got) {
        bytes.clear();
        return false;
    }
    // Shrinks the vector to what was actually read, e.g. 100 bytes sized, 60 left in the file, 60
    // kept.
    bytes.resize(*got);
    return true;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The source's descriptor becomes -1 so its destructor closes nothing; its size is left as it was.
InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far before taking over the other's; the self-check keeps
        // it from closing the one it is about to keep.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

InputFile InputFile::Open(const std::filesystem::path& path, std::string* error) {
    std::uint64_t size = 0;
    const int fd = OpenRegular(path, size, error);
    // A failed open returns a default InputFile, which callers tell apart with IsOpen.
    if (fd < 0) return {};
    return InputFile(fd, size);
}

std::optional<std::size_t> InputFile::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t length,
                                             std::string* error) const {
    std::size_t done = 0;
    while (done < length) {
        // pread leaves the file offset alone, so reads on one InputFile do not disturb each other.
        // A return of 0 is end of file and ends with a short count, not an error; EINTR retries
        // the same chunk.
        const std::size_t chunk = std::min<std::size_t>(length - done, std::size_t{1} << 30);
        const ssize_t got = ::pread(fd_, out + done, chunk, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            SetError(error, errno);
            return std::nullopt;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OutputFile OutputFile::CreateExclusive(const std::filesystem::path& path, std::string* error) {
    // O_EXCL fails with EEXIST if anything, even a dangling link, already has the name; a failure
    // yields an OutputFile holding -1.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) SetError(error, errno);
    return OutputFile(fd);
}

OutputFile OutputFile::CreateOrTruncate(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) SetError(error, errno);
    return OutputFile(fd);
}

bool OutputFile::Write(const void* data, std::size_t size, std::string* error) {
    if (fd_ < 0) {
        SetError(error, EBADF);
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
        const ssize_t put = ::write(fd_, p, chunk);
        if (put < 0 && errno == EINTR) continue;
        // A write of zero bytes is reported as EIO, since retrying it could loop forever.
        if (put <= 0) {
            SetError(error, put < 0 ? errno : EIO);
            return false;
        }
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool OutputFile::Flush(std::string* error) {
    // fsync, not only a buffer flush: success means the data reached the storage device.
    if (fd_ < 0 || ::fsync(fd_) != 0) {
        SetError(error, fd_ < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool OutputFile::Close(std::string* error) {
    // Closing twice succeeds. The descriptor is cleared even when close fails, because it is
    // released either way and a second close could hit a reused number.
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
        SetError(error, errno);
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::filesystem::path& path, const void* data, std::size_t size, std::string* error) {
    OutputFile file = OutputFile::CreateOrTruncate(path, error);
    // Short-circuits at the first failure, and the destructor closes the file if Close was not
    // reached. Truncation comes first, so a failed write leaves a partial or empty file.
    return file.IsOpen() && file.Write(data, size, error) && file.Flush(error) && file.Close(error);
}

std::filesystem::path FollowLinks(const std::filesystem::path& path) {
    // The system gives up after 40 links; so does this.
    constexpr int kMostLinks = 40;
    std::filesystem::path current = path;
    // A relative target is resolved against the link's own folder: /a/l pointing to ../b gives
    // /a/../b. It stops at the first non-link, at any error, or after 40 hops, returning the last
    // path reached.
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec)) || ec) break;
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

bool SyncParentFolder(const std::filesystem::path& path) {
    // The rename happened where a link points, so that is the folder to sync.
    std::filesystem::path folder = AbsolutePath(FollowLinks(path)).parent_path();
    // An empty parent falls back to the current folder.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A file already missing counts as removed; errno is read only when unlink failed.
bool RemoveFile(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

std::size_t LongestFileName(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when there is no limit or on error; NAME_MAX stands in then.
    return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

std::string FirstWholeCharacters(const std::string& name, std::size_t bytes) {
    if (bytes >= name.size()) return name;
    while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
    return name.substr(0, bytes);
}

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // When the current folder can't be read, the path is returned as given.
    return ec ? path : absolute;
}

void RefuseReadingFile(const std::filesystem::path& path, int errorNumber) {
    struct stat info {};
    // The hook is cleared first, so an empty or missing path turns it off. The file is fixed now:
    // a new file later put at the same path has another inode and is not refused.
    const bool found = !path.empty() && ::stat(path.c_str(), &info) == 0;
    const std::lock_guard lock(refusedMutex);
    refused = RefusedFile{};
    if (!found) return;
    refused.set = true;
    refused.device = info.st_dev;
    refused.inode = info.st_ino;
    refused.errorNumber = errorNumber;
}

}  // namespace ridgeforge::platform
