#pragma once
// Keys and certificates for the signing tests, made by the openssl command in
// a folder of the test's own: a trusted authority with its signer, and a
// stranger's authority with a signer of its own. Also the check of a
// container by `openssl cms -verify`.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace SigningTesting {

// The password of the encrypted signer files.
inline const std::string kPassword = "Kodas-7431-slaptas";

// Bytes of every value with line ends of every kind scattered among them.
inline std::string MixedBytes(size_t size)
{
    std::string bytes;
    for (size_t i = 0; bytes.size() < size; ++i)
        bytes += i % 97 == 0 ? std::string("\r\n") : i % 89 == 0 ? std::string("\n") : std::string(1, char(i * 7));
    bytes.resize(size);
    return bytes;
}

// Runs a program (no shell) with its output thrown away; its exit status.
inline int RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class CSigningKeys {
public:
    explicit CSigningKeys(const std::filesystem::path& folder) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        Certificate("ca", "/CN=Paperly Test CA");
        Certificate("signer", "/CN=Ona Šimkutė/O=Paperly bandymai", "ca");
        Certificate("stranger-ca", "/CN=Stranger CA");
        Certificate("stranger", "/CN=Stranger", "stranger-ca");
        // The signer's key and certificate in one PEM file, plain and with
        // the key encrypted; and as PKCS#12 with its authority.
        WriteFileBytes(File("signer-bundle.pem"), ReadFileBytes(File("signer.key")) + ReadFileBytes(File("signer.pem")));
        WriteFileBytes(File("stranger-bundle.pem"),
                       ReadFileBytes(File("stranger.key")) + ReadFileBytes(File("stranger.pem")));
        Openssl({"pkey", "-in", File("signer.key"), "-aes256", "-passout", "pass:" + kPassword, "-out",
                 File("signer-encrypted.key")});
        WriteFileBytes(File("signer-encrypted.pem"),
                       ReadFileBytes(File("signer-encrypted.key")) + ReadFileBytes(File("signer.pem")));
        Openssl({"pkcs12", "-export", "-inkey", File("signer.key"), "-in", File("signer.pem"), "-certfile",
                 File("ca.pem"), "-passout", "pass:" + kPassword, "-out", File("signer.p12")});
    }

    std::string File(const std::string& name) const { return (m_folder / name).string(); }

    // What a private key file holds, without its PEM frame: the secret that
    // must show nowhere else.
    std::vector<std::string> KeySecrets(const std::string& keyFile) const
    {
        std::vector<std::string> lines;
        std::ifstream in(File(keyFile));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("-----", 0) != 0 && line.size() > 16)
                lines.push_back(line);
        return lines;
    }

    // Whether `openssl cms -verify -binary` accepts the container against the
    // authority; the content it writes.
    bool OpensslVerifies(const std::string& container, const std::string& authority, std::string& content) const
    {
        const std::string in = File("verify-in.txt"), out = File("verify-out.bin");
        WriteFileBytes(in, container);
        std::filesystem::remove(out);
        const bool verified = RunProgram({"/usr/bin/openssl", "cms", "-verify", "-binary", "-in", in, "-CAfile",
                                          File(authority), "-out", out}) == 0;
        content = ReadFileBytes(out);
        return verified;
    }

private:
    void Openssl(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "/usr/bin/openssl");
        if (RunProgram(arguments) != 0)
            throw std::runtime_error("openssl " + arguments[1] + " failed");
    }
    // A key pair on P-256 and its certificate: self-signed, or issued by
    // the authority as a signer's.
    void Certificate(const std::string& name, const std::string& subject, const std::string& authority = "") const
    {
        std::vector<std::string> arguments{"req", "-x509", "-utf8", "-newkey", "ec", "-pkeyopt",
                                           "ec_paramgen_curve:P-256", "-nodes", "-keyout", File(name + ".key"),
                                           "-out", File(name + ".pem"), "-subj", subject, "-days", "30"};
        if (!authority.empty())
            arguments.insert(arguments.end(), {"-CA", File(authority + ".pem"), "-CAkey", File(authority + ".key"),
                                               "-addext", "basicConstraints=critical,CA:FALSE", "-addext",
                                               "keyUsage=critical,digitalSignature,nonRepudiation"});
        Openssl(arguments);
    }

    std::filesystem::path m_folder;
};

} // namespace SigningTesting
