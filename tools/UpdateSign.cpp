// The maker's tool for publishing updates.
//
//   update_sign keygen <secret key file>
//       makes a key pair, writes the secret key to a new file that only its
//       owner may read (keep it off every installation; an existing file is
//       never overwritten) and prints the public key's 64 hex digits for the
//       "PublicKey" of "update.ini";
//   update_sign sign <secret key file> <archive> <version>
//       writes "<archive>.manifest", the signed manifest naming the version,
//       size and SHA-256 of the archive (updater/UpdateManifest.h); publish it
//       beside the archive. The updater installs the archive only as that
//       version and only over an older one.
#include "updater/UpdateManifest.h"
#include "updater/UpdateReply.h"

#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: update_sign keygen <secret key file>\n"
                         "       update_sign sign <secret key file> <archive> <version>\n");
    return 2;
}

// Writes bytes to a new file of the given mode; the file never exists with
// a wider mode, not even for a moment.
bool WriteNewFile(const std::string& path, const unsigned char* bytes, std::size_t size, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

int Keygen(const std::string& secretPath)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const bool written = WriteNewFile(secretPath, sk, sizeof sk, 0600);
    const int error = errno;
    sodium_memzero(sk, sizeof sk);
    if (!written) {
        std::fprintf(stderr, "cannot write %s: %s\n", secretPath.c_str(),
                     error == EEXIST ? "it exists already (never overwritten)" : std::strerror(error));
        return 1;
    }
    char hex[2 * sizeof pk + 1];
    std::printf("%s\n", sodium_bin2hex(hex, sizeof hex, pk, sizeof pk));
    return 0;
}

int Sign(const std::string& secretPath, const std::string& archive, const std::string& version)
{
    if (!update_reply::VersionNumbers(version)) {
        std::fprintf(stderr, "%s is not a version (numbers separated by dots, such as 2.1.0.0)\n", version.c_str());
        return 2;
    }
    std::ifstream keyFile(secretPath, std::ios::binary);
    std::string sk((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
    if (sk.size() != crypto_sign_SECRETKEYBYTES) {
        std::fprintf(stderr, "%s is not a secret key\n", secretPath.c_str());
        return 1;
    }
    auto manifest = novaltic::DigestFile(archive);
    if (!manifest) {
        sodium_memzero(sk.data(), sk.size());
        std::fprintf(stderr, "cannot read %s\n", archive.c_str());
        return 1;
    }
    manifest->version = version;
    const std::string text = novaltic::SignManifest(*manifest, sk);
    sodium_memzero(sk.data(), sk.size());
    std::ofstream out(archive + std::string(novaltic::kManifestSuffix), std::ios::binary | std::ios::trunc);
    out << text;
    if (text.empty() || !out.flush()) {
        std::fprintf(stderr, "cannot sign %s\n", archive.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (sodium_init() < 0)
        return 1;
    if (argc == 3 && std::strcmp(argv[1], "keygen") == 0)
        return Keygen(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "sign") == 0)
        return Sign(argv[2], argv[3], argv[4]);
    return Usage();
}
