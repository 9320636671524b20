/*
 * Runs a scripted server as a child process and talks to it through files: routes are written as
 * JSON with each body in a file of its own, and received requests are read back from a log. The
 * constructor writes the routes and empties the log before it starts the child, then waits until
 * the child reports its port, so addresses can be used as soon as the object exists. The remaining
 * helpers make sockets whose connections are accepted but unanswered, left waiting or refused.
 */
#pragma once
// A real HTTP server on 127.0.0.1 for the tests of every layer of the HTTP
// requests: Data/TestServer.py run by /usr/bin/python3, its answers set per
// path, every request it received in its log. Also a port that listens and
// never answers, and a port that refuses.
//
// HTTP_TEST_SERVER_DIR names the folder of the script and its certificates.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace HttpTesting {

inline std::string ServerFile(const char* name)
{
    return std::string(HTTP_TEST_SERVER_DIR) + "/" + name;
}

struct CRoute {
    // The setters return the route itself, so calls can be chained on a temporary:
    // CRoute().Status(404, "Not Found").Body("x"). Header adds an entry at each call, while the
    // others overwrite.
    CRoute& Status(int code, const std::string& text)
    {
        status = code;
        reason = text;
        return *this;
    }
    CRoute& Body(const std::string& bytes)
    {
        body = bytes;
        return *this;
    }
    CRoute& Header(const std::string& name, const std::string& value)
    {
        headers.emplace_back(name, value);
        return *this;
    }
    // "chunked" (pieces of `bytes`), "slow", "hold".
    CRoute& Mode(const std::string& how, int bytes = 1000)
    {
        mode = how;
        piece = bytes;
        return *this;
    }
    // Basic credentials the request must carry.
    CRoute& Credentials(const std::string& name, const std::string& secret)
    {
        user = name;
        password = secret;
        return *this;
    }

    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string mode = "normal";
    int piece = 1000;
    // An empty user means that no credentials are asked for; writeRoutes then leaves out the
    // password too.
    std::string user, password;
};

// One request as the server logged it.
struct CLoggedRequest {
    std::string line;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of the header (any case); "" when absent.
    std::string Header(const std::string& name) const
    {
        // The first match wins when a header was sent more than once. An absent header and an
        // empty one both give "", so HasHeader is needed to tell them apart.
        for (const auto& [key, value] : headers)
            if (Lower(key) == Lower(name))
                return value;
        return std::string();
    }
    bool HasHeader(const std::string& name) const
    {
        for (const auto& header : headers)
            if (Lower(header.first) == Lower(name))
                return true;
        return false;
    }

private:
    static std::string Lower(std::string s)
    {
        // tolower is undefined for negative values, which a plain char above 127 can be.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};

inline std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    // Taken as unsigned, so that bytes of UTF-8 text do not count as negative and fall into the
    // control character branch; they pass through unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Base64 in lines of 76 characters, as services wrap it.
inline std::string Base64Lines(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes make four characters; missing bytes count as zero and their places become "=".
    // The single byte "M" (0x4D) gives the indexes 19 and 16, so "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t a = static_cast<unsigned char>(bytes[i]);
        const uint32_t b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const uint32_t c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const uint32_t group = a << 16 | b << 8 | c;
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    // 57 bytes fill one line of 76 exactly; 60 bytes make 80 characters, so lines of 76 and 4.
    // Each line ends with CR LF, the last one too, and empty input gives no line.
    std::string lines;
    for (size_t at = 0; at < text.size(); at += 76)
        lines += text.substr(at, 76) + "\r\n";
    return lines;
}

// Owns the child process, hence no copies: a second object would end and wait for the same
// process.
class CTestServer {
public:
    // tls: the name stem of a certificate and key in the data folder
    // ("Server": ServerCert.pem, ServerKey.pem); empty for plain HTTP.
    explicit CTestServer(const std::filesystem::path& folder, const std::string& tls = "")
        : m_folder(folder), m_tls(!tls.empty())
    {
        std::filesystem::create_directories(folder);
        m_routesPath = (folder / "routes.json").string();
        m_logPath = (folder / "requests.log").string();
        writeRoutes();
        std::ofstream(m_logPath, std::ios::trunc).close();
        start(tls);
    }
    ~CTestServer()
    {
        // The guard matters because kill with -1 would signal every process the user may reach.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            // Waits until the server has really ended, so that no zombie is left and nothing
            // writes to the folder any more.
            waitpid(m_pid, &status, 0);
        }
    }
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    int Port() const { return m_port; }
    std::string Base() const { return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return Base() + path; }

    // path with its query, or without, or "*" for any other.
    void Route(const std::string& path, const CRoute& route)
    {
        // A second call for the same path replaces the route. The file is rewritten before this
        // returns, so a request made afterwards meets the new answer.
        m_routes[path] = route;
        writeRoutes();
    }
    void Route(const std::string& path, const std::string& body) { Route(path, CRoute().Body(body)); }

    std::vector<CLoggedRequest> Requests() const
    {
        std::ifstream in(m_logPath, std::ios::binary);
        std::vector<CLoggedRequest> requests;
        std::string line;
        CLoggedRequest current;
        while (std::getline(in, line)) {
            // A blank line closes an entry. A request still being written has none yet and is left
            // out of the result.
            if (line.empty()) {
                if (!current.line.empty())
                    requests.push_back(std::move(current));
                // After the move the old contents are unspecified, so the next entry starts from a
                // fresh object.
                current = CLoggedRequest();
            } else if (current.line.empty()) {
                // The first line of an entry is the request line; only later ones are split into
                // body and headers.
                current.line = line;
            } else if (line.rfind("Body: ", 0) == 0) {
                current.body = line.substr(6);
            } else if (const size_t colon = line.find(": "); colon != std::string::npos) {
                current.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
            }
        }
        return requests;
    }

private:
    void writeRoutes()
    {
        std::ostringstream json;
        json << "{";
        int index = 0;
        for (const auto& [path, route] : m_routes) {
            // The numbers follow the map's sorted order, so a new path can shift those after it;
            // every body is written again on each call.
            const std::string bodyFile = (m_folder / ("body" + std::to_string(index) + ".bin")).string();
            // Bodies may hold arbitrary bytes, which JSON text cannot carry, so the table gives
            // only the file's name.
            std::ofstream(bodyFile, std::ios::binary | std::ios::trunc) << route.body;
            // index is raised here, after it has named the body file; the first route, at 0, gets
            // no comma before it.
            json << (index++ ? "," : "") << JsonText(path) << ":{\"status\":" << route.status
                 << ",\"reason\":" << JsonText(route.reason) << ",\"body\":" << JsonText(bodyFile)
                 << ",\"mode\":" << JsonText(route.mode) << ",\"piece\":" << route.piece;
            if (!route.user.empty())
                json << ",\"user\":" << JsonText(route.user) << ",\"password\":" << JsonText(route.password);
            json << ",\"headers\":[";
            for (size_t h = 0; h < route.headers.size(); ++h)
                json << (h ? "," : "") << "[" << JsonText(route.headers[h].first) << ","
                     << JsonText(route.headers[h].second) << "]";
            json << "]}";
        }
        json << "}";
        // Replaced whole: the server reads the file for every request.
        const std::string temporary = m_routesPath + ".new";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the rename puts it in place.
        std::ofstream(temporary, std::ios::trunc) << json.str();
        std::filesystem::rename(temporary, m_routesPath);
    }

    void start(const std::string& tls)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe");
        const std::string script = ServerFile("TestServer.py");
        const std::string cert = ServerFile((tls + "Cert.pem").c_str());
        const std::string key = ServerFile((tls + "Key.pem").c_str());
        // Holds bare pointers into the strings above and the two path members, which have to stay
        // alive and unchanged until execv.
        std::vector<const char*> argv{"/usr/bin/python3", script.c_str(), m_routesPath.c_str(), m_logPath.c_str()};
        if (m_tls)
            argv.insert(argv.end(), {"--tls", cert.c_str(), key.c_str()});
        argv.push_back(nullptr);
        // If fork fails there is no writer left once the parent closes its end below, so the read
        // finds the end of the pipe and the start is reported as failed.
        m_pid = fork();
        if (m_pid == 0) {
            // The child's standard output becomes the pipe, through which it announces its port.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            // Reached only when execv fails. _exit skips the exit handlers and stream flushing
            // that belong to the parent's copy of the process.
            _exit(127);
        }
        // As long as the parent kept this end open, a child that died early would not show as the
        // end of the pipe.
        close(out[1]);
        std::string text;
        pollfd wait{out[0], POLLIN, 0};
        // The line may arrive in pieces, so text is collected until its line feed. The 20 seconds
        // apply to each wait, not to the whole start.
        while (text.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
            char buffer[64];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        if (text.rfind("PORT ", 0) != 0)
            throw std::runtime_error("the test server did not start");
        // stoi stops at the line feed: "PORT 40123\n" gives 40123.
        m_port = std::stoi(text.substr(5));
    }

    std::filesystem::path m_folder;
    bool m_tls;
    std::string m_routesPath, m_logPath;
    std::map<std::string, CRoute> m_routes;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A socket listening on 127.0.0.1 with room for backlog waiting connections.
inline int ListenOnLoopback(int backlog, sockaddr_in& address)
{
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system choose a free one; getsockname below writes the
    // chosen port back for the caller.
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The order is fixed: bind, then listen, then the question for the port. The first failure
    // skips the rest and throws.
    if (listening < 0 || bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listening, backlog) != 0 || getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no port on 127.0.0.1");
    return listening;
}

// A socket on 127.0.0.1 that takes connections (the system completes them)
// and never reads or answers.
class CSilentPort {
public:
    CSilentPort()
    {
        sockaddr_in address;
        m_socket = ListenOnLoopback(8, address);
        m_port = ntohs(address.sin_port);
    }
    ~CSilentPort() { close(m_socket); }
    CSilentPort(const CSilentPort&) = delete;
    CSilentPort& operator=(const CSilentPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A port whose queue of connections is full: a further connection never
// completes.
class CFullPort {
public:
    CFullPort()
    {
        sockaddr_in address;
        // On Linux a backlog of 0 still admits one connection. The filler takes that place and
        // keeps it, because nothing here ever accepts it.
        m_socket = ListenOnLoopback(0, address);
        m_port = ntohs(address.sin_port);
        m_filler = socket(AF_INET, SOCK_STREAM, 0);
        if (m_filler < 0 || connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("the full port cannot be filled");
    }
    ~CFullPort()
    {
        close(m_filler);
        close(m_socket);
    }
    CFullPort(const CFullPort&) = delete;
    CFullPort& operator=(const CFullPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_filler = -1;
    int m_port = 0;
};

// A port of 127.0.0.1 where nothing listens: connections are refused.
inline int RefusingPort()
{
    const CSilentPort taken;
    // The number is read before the socket closes on return. The system had just handed this port
    // out, so no other listener held it at that time.
    return taken.Port();
}

} // namespace HttpTesting
