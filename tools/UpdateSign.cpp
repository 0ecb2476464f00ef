// The maker's tool for publishing updates.
//
//   update_sign keygen <secret key file>
//       makes a key pair, writes the secret key (keep it off every
//       installation) and prints the public key's 64 hex digits for the
//       "PublicKey" of "update.ini";
//   update_sign sign <secret key file> <archive>
//       writes "<archive>.sig", the signature the updater checks; publish it
//       beside the archive.
//
// The signature is Ed25519 over the archive's SHA-512 (made piece by piece),
// so archives of any size are signed and checked without being held in
// memory.
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: update_sign keygen <secret key file>\n"
                         "       update_sign sign <secret key file> <archive>\n");
    return 2;
}

bool WriteWhole(const std::string& path, const unsigned char* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

int Keygen(const std::string& secretPath)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const bool written = WriteWhole(secretPath, sk, sizeof sk);
    sodium_memzero(sk, sizeof sk);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", secretPath.c_str());
        return 1;
    }
    char hex[2 * sizeof pk + 1];
    std::printf("%s\n", sodium_bin2hex(hex, sizeof hex, pk, sizeof pk));
    return 0;
}

int Sign(const std::string& secretPath, const std::string& archive)
{
    std::ifstream keyFile(secretPath, std::ios::binary);
    std::vector<unsigned char> sk((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
    if (sk.size() != crypto_sign_SECRETKEYBYTES) {
        std::fprintf(stderr, "%s is not a secret key\n", secretPath.c_str());
        return 1;
    }
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", archive.c_str());
        return 1;
    }
    crypto_sign_state state;
    crypto_sign_init(&state);
    std::vector<unsigned char> buffer(1 << 20);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        crypto_sign_update(&state, buffer.data(), n);
    const bool readOk = !std::ferror(in);
    std::fclose(in);
    unsigned char sig[crypto_sign_BYTES];
    const bool signedOk = readOk && crypto_sign_final_create(&state, sig, nullptr, sk.data()) == 0;
    sodium_memzero(sk.data(), sk.size());
    if (!signedOk || !WriteWhole(archive + ".sig", sig, sizeof sig)) {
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
    if (argc == 4 && std::strcmp(argv[1], "sign") == 0)
        return Sign(argv[2], argv[3]);
    return Usage();
}
