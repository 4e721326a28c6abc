/*
 * Seals short secrets with AES-256-GCM under a random key kept in a file in the persistent data
 * folder, and opens them again. Seal and Open both obtain the key through CurrentKey, which serves
 * it from a mutex-guarded process-wide cache or else reads the key file, creating it on first use.
 * A sealed value is a fixed prefix followed by the Base64 of nonce, ciphertext and tag, in that
 * order. The associated key is authenticated but not stored, so a value opens only with the same
 * associated key it was sealed with.
 */
#include "services/prefs/SecretCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/app/Application.h"
#include "engine/log/Debug.h"

namespace ZendrikSDK {
namespace {

// AES-256 takes a 32-byte key. These three sizes also fix the key file's length and the layout of
// stored values, so changing one makes existing data unreadable.
constexpr std::size_t KEY_SIZE = 32;
constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;
// Open refuses a value without this prefix before it tries to decode anything.
constexpr std::string_view PREFIX = "v1:";

using Key = std::array<unsigned char, KEY_SIZE>;

// The mutex guards the other members. The key belongs to the folder it was loaded from, so both
// are replaced together, and its bytes count only while loaded is true.
struct KeyCache {
    std::mutex mutex;
    std::filesystem::path folder;
    Key key{};
    bool loaded = false;
};

KeyCache& Cache() {
    static KeyCache cache;
    return cache;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::string ErrnoText() { return std::strerror(errno); }

// Closes the descriptor on each way out of a scope. Code that closes it early must set fd to -1,
// and the object must not be copied, or the same number would be closed twice.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Writes a fresh key to a private temporary file and moves it into place:
// by link (fails if another process made the key first) or, when replacing
// a damaged file, by rename. Returns false when the key could not be placed;
// `lostRace` tells that another key file appeared meanwhile.
bool CreateKeyFile(const std::filesystem::path& file, bool replace, Key& out, bool& lostRace) {
    lostRace = false;
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        Engine::Debug::LogError("SecretCipher: no random bytes for a new key");
        return false;
    }
    // The process id and eight hex digits keep temporary names of concurrent creators apart. Each
    // byte gives one digit from its low four bits: 0xAB & 15 is 11, which picks 'b'.
    std::array<unsigned char, 8> suffix{};
    RAND_bytes(suffix.data(), static_cast<int>(suffix.size()));
    std::string tmpName = std::string(SecretCipher::KEY_FILE_NAME) + ".tmp-" + std::to_string(::getpid()) + "-";
    for (unsigned char b : suffix) tmpName += "0123456789abcdef"[b & 15];
    // The temporary file sits beside the target because link and rename work only within one file
    // system.
    const std::filesystem::path tmp = file.parent_path() / tmpName;

    // O_EXCL refuses a name that already exists and O_NOFOLLOW a symbolic link, so the key goes
    // into a newly made file. The mode limits it to the owner from the start.
    FileCloser handle{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR)};
    if (handle.fd < 0) {
        Engine::Debug::LogError("SecretCipher: cannot create " + tmp.string() + ": " + ErrnoText());
        return false;
    }
    // The umask can only narrow the mode; set it outright all the same.
    const bool written = ::fchmod(handle.fd, S_IRUSR | S_IWUSR) == 0 &&
                         ::write(handle.fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) &&
                         ::fsync(handle.fd) == 0;
    ::close(handle.fd);
    // Stops the destructor from closing the same number again, which by then could belong to
    // another open file.
    handle.fd = -1;
    if (!written) {
        Engine::Debug::LogError("SecretCipher: cannot write " + tmp.string() + ": " + ErrnoText());
        ::unlink(tmp.c_str());
        return false;
    }
    // The file is complete and synced before it gets its final name, so a reader does not find a
    // half-written key. link reports EEXIST if the target exists, while rename overwrites it,
    // which is wanted only for a damaged file.
    int rc = replace ? ::rename(tmp.c_str(), file.c_str()) : ::link(tmp.c_str(), file.c_str());
    // Saved at once, since later calls may change errno before it is examined.
    int linkErrno = errno;
    if (rc != 0 && !replace &&
        (linkErrno == EMLINK || linkErrno == EPERM || linkErrno == ENOSYS || linkErrno == EOPNOTSUPP)) {
        // A file system without hard links (the browser's in-memory one): move
        // the file instead, unless a key appeared meanwhile.
        struct stat existing {};
        if (::lstat(file.c_str(), &existing) == 0) {
            linkErrno = EEXIST;
        } else {
            rc = ::rename(tmp.c_str(), file.c_str());
            linkErrno = errno;
        }
    }
    // After a successful link the key has two names and this drops the temporary one. If the
    // fallback rename already moved the file, there is nothing left to remove and the failure does
    // no harm.
    if (!replace) ::unlink(tmp.c_str());
    if (rc != 0) {
        if (replace) ::unlink(tmp.c_str());
        lostRace = !replace && linkErrno == EEXIST;
        if (!lostRace)
            Engine::Debug::LogError("SecretCipher: cannot place " + file.string() + ": " + std::strerror(linkErrno));
        return false;
    }
    return true;
}

// Reads the install's key, making it on first use.
bool LoadOrCreateKey(const std::filesystem::path& folder, Key& out) {
    // With an error code, a file-system failure does not throw. The code goes unchecked because a
    // missing folder makes creating the temporary file fail below, and that is logged.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / SecretCipher::KEY_FILE_NAME;
    // A pass either reads the existing key or creates one. If another process wins the creation,
    // the next pass reads its file, and that key overwrites the losing one left in out. When the
    // result is false, out may hold a key that was never placed, so callers must go by the return
    // value.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileCloser handle{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
        bool replace = false;
        if (handle.fd >= 0) {
            struct stat info {};
            if (::fstat(handle.fd, &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
                Engine::Debug::LogWarning("SecretCipher: " + file.string() +
                                          " was readable by others; restricting it to the owner");
                ::fchmod(handle.fd, S_IRUSR | S_IWUSR);
            }
            // One byte larger than a key, so an overlong file is noticed: it yields a total of 33
            // instead of 32.
            std::array<unsigned char, KEY_SIZE + 1> buffer{};
            std::size_t total = 0;
            for (;;) {
                const ssize_t n = ::read(handle.fd, buffer.data() + total, buffer.size() - total);
                if (n <= 0) break;
                total += static_cast<std::size_t>(n);
                if (total == buffer.size()) break;
            }
            if (total == KEY_SIZE) {
                std::memcpy(out.data(), buffer.data(), KEY_SIZE);
                // OPENSSL_cleanse is used because a plain memset on a buffer about to go out of
                // scope may be optimized away.
                OPENSSL_cleanse(buffer.data(), buffer.size());
                return true;
            }
            OPENSSL_cleanse(buffer.data(), buffer.size());
            Engine::Debug::LogWarning("SecretCipher: " + file.string() + " is damaged (" + std::to_string(total) +
                                      " bytes); making a new key, secrets sealed with the old one read as empty");
            replace = true;
        } else if (errno != ENOENT) {
            Engine::Debug::LogError("SecretCipher: cannot open " + file.string() + ": " + ErrnoText());
            return false;
        }
        bool lostRace = false;
        if (CreateKeyFile(file, replace, out, lostRace)) return true;
        if (!lostRace) return false;
        // Another process made the key first: read theirs.
    }
    return false;
}

bool CurrentKey(Key& out) {
    KeyCache& cache = Cache();
    const std::filesystem::path folder = Engine::Application::PersistentDataPath();
    std::lock_guard lock(cache.mutex);
    // A changed data folder forces a reload, since its key file is a different one. A failed load
    // leaves loaded false, so the next call tries again. The lock is held during the file work, so
    // threads of this process do not compete to create the key.
    if (!cache.loaded || cache.folder != folder) {
        OPENSSL_cleanse(cache.key.data(), cache.key.size());
        cache.loaded = LoadOrCreateKey(folder, cache.key);
        cache.folder = folder;
    }
    // The caller receives its own copy, to be wiped after use; the cached one stays.
    if (cache.loaded) out = cache.key;
    return cache.loaded;
}

std::string EncodeBase64(const std::vector<unsigned char>& bytes) {
    // Base64 turns every three bytes, rounded up, into four characters: 28 bytes give 40.
    // EVP_EncodeBlock also writes a terminating zero, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
    out.resize(size);
    return out;
}

}  // namespace

std::optional<std::string> SecretCipher::Seal(std::string_view plain, std::string_view associatedKey) {
    Key key{};
    if (!CurrentKey(key)) {
        Engine::Debug::LogError("SecretCipher: no key available; the secret is not stored");
        return std::nullopt;
    }
    // One buffer holds nonce, body and tag. GCM does not lengthen the text, so a 5-byte secret
    // takes 12 + 5 + 16 = 33 bytes, which is 44 Base64 characters, or 47 with the prefix.
    std::vector<unsigned char> blob(NONCE_SIZE + plain.size() + TAG_SIZE);
    unsigned char* nonce = blob.data();
    unsigned char* body = blob.data() + NONCE_SIZE;
    unsigned char* tag = body + plain.size();
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    unsigned char scratch = 0;  // a valid output pointer for an empty secret
    // The order matters: cipher, nonce length, then key and nonce; associated data, passed with a
    // null output, before the secret; the tag only after the final step. The nonce is drawn anew
    // for each call, because repeating one under the same key breaks GCM. The first failing step
    // skips the rest.
    const bool ok =
        ctx && RAND_bytes(nonce, static_cast<int>(NONCE_SIZE)) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_SIZE), nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associatedKey.data()),
                          static_cast<int>(associatedKey.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), plain.empty() ? &scratch : body, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), &scratch, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_SIZE), tag) == 1;
    // Wiped before the result is checked, so success and failure are both covered.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        Engine::Debug::LogError("SecretCipher: encryption failed; the secret is not stored");
        return std::nullopt;
    }
    return std::string(PREFIX) + EncodeBase64(blob);
}

std::optional<std::string> SecretCipher::Open(std::string_view sealed, std::string_view associatedKey) {
    if (!sealed.starts_with(PREFIX)) {
        Engine::Debug::LogWarning("SecretCipher: stored value under \"" + std::string(associatedKey) +
                                  "\" is not a sealed secret");
        return std::nullopt;
    }
    const auto blob = DecodeBase64(sealed.substr(PREFIX.size()));
    // An empty secret still takes 28 bytes, nonce plus tag. This check also keeps the bodySize
    // subtraction below from wrapping around.
    if (!blob || blob->size() < NONCE_SIZE + TAG_SIZE) {
        Engine::Debug::LogWarning("SecretCipher: stored value under \"" + std::string(associatedKey) +
                                  "\" is malformed");
        return std::nullopt;
    }
    Key key{};
    if (!CurrentKey(key)) {
        Engine::Debug::LogError("SecretCipher: no key available to open \"" + std::string(associatedKey) + "\"");
        return std::nullopt;
    }
    const std::size_t bodySize = blob->size() - NONCE_SIZE - TAG_SIZE;
    const unsigned char* nonce = blob->data();
    const unsigned char* body = nonce + NONCE_SIZE;
    // Copied because the tag call takes a non-const pointer and the blob is const.
    std::vector<unsigned char> tag(body + bodySize, body + bodySize + TAG_SIZE);
    std::string plain(bodySize, '\0');
    unsigned char scratch = 0;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // Mirrors the steps in Seal, but the expected tag is set before the final call, which does the
    // comparison. Until that call succeeds, plain holds unverified bytes that must not be used.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_SIZE), nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associatedKey.data()),
                          static_cast<int>(associatedKey.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), plain.empty() ? &scratch : reinterpret_cast<unsigned char*>(plain.data()), &len,
                          body, static_cast<int>(bodySize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_SIZE), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), &scratch, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        // Decryption may already have written text here before the tag check failed, so it is
        // wiped.
        OPENSSL_cleanse(plain.data(), plain.size());
        Engine::Debug::LogWarning("SecretCipher: stored value under \"" + std::string(associatedKey) +
                                  "\" cannot be decrypted (other key, or altered)");
        return std::nullopt;
    }
    return plain;
}

std::filesystem::path SecretCipher::KeyFile() { return Engine::Application::PersistentDataPath() / KEY_FILE_NAME; }

// Drops only the copy in memory; the key file stays, and the next Seal or Open loads the key
// again.
void SecretCipher::ForgetCachedKey() {
    KeyCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    OPENSSL_cleanse(cache.key.data(), cache.key.size());
    cache.loaded = false;
    cache.folder.clear();
}

}  // namespace ZendrikSDK
