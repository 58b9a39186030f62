/*
 * Runs a Python HTTPS server as a child process for the crash-report tests, then learns what it
 * received from files it leaves in a folder. The server writes a port file when it starts and one
 * JSON record per request, and it reads control files ("release", "redirect") that the test
 * writes. The constructor publishes the port and the folder in an environment variable, so a
 * death-test child attaches to them instead of spawning a server of its own. Free helpers pick an
 * unused port, decode event bodies (base64, then zlib) and drain the message queue.
 */
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include "vq_debugging/Logger.h"
#include "vq_debugging/Raven_juce.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

extern char** environ;

namespace quorvane_test
{
const char* const test_public_key = "0123456789abcdef0123456789abcdef";

namespace
{
    // "<port> <folder>" of the server a death-test child reports to.
    const char* const shared_server_variable = "QUORVANE_TEST_REPORT_SERVER";

    juce::String environment (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String (value) : juce::String();
    }

    // Checks the condition before any sleep, so a condition that already holds returns true at
    // once. It then polls every 10 ms until the deadline.
    bool wait_until (const std::function<bool()>& condition, int timeout_ms)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeout_ms;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            juce::Thread::sleep (10);
        }

        return true;
    }
} // namespace

//==============================================================================
juce::String ReceivedRequest::header (const juce::String& name) const
{
    // A linear scan in which the first match wins; names compare ignoring case, so "content-type"
    // finds "Content-Type".
    for (const auto& h : headers)
        if (h.first.equalsIgnoreCase (name))
            return h.second;

    return {};
}

bool ReceivedRequest::has_header (const juce::String& name) const
{
    for (const auto& h : headers)
        if (h.first.equalsIgnoreCase (name))
            return true;

    return false;
}

//==============================================================================
/** The spawned server process, ended by its id when the fixture goes. */
class ServerProcess
{
public:
    explicit ServerProcess (pid_t p) : pid (p) {}
    // Sends SIGTERM, then blocks in waitpid to reap the child, so destruction waits for the server
    // to exit.
    ~ServerProcess()
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    // With WNOHANG, waitpid returns 0 while the child runs and returns its pid only once it has
    // ended.
    bool has_exited()
    {
        int status = 0;
        return ::waitpid (pid, &status, WNOHANG) == pid;
    }

    const pid_t pid;
};

ReportServer::ReportServer() : ReportServer (Options {}) {}

ReportServer::ReportServer (Options options)
{
    // Set at the end of a successful start, so a re-executed death-test child inherits it with the
    // parent's environment.
    const auto shared = environment (shared_server_variable);

    if (shared.isNotEmpty())
    {
        // A death-test child: the parent's server takes this process's report.
        attached = true;
        // For example, "43512 /x/report-server" gives port 43512 and everything after the first
        // space as the folder, so a folder path containing spaces survives.
        bound_port = shared.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        dir = juce::File (shared.fromFirstOccurrenceOf (" ", false, false));
        return;
    }

    const auto cert = environment ("QUORVANE_TEST_CERT");
    const auto key = environment ("QUORVANE_TEST_KEY");

    // Without both variables, problem() reports this failure, the folder stays unset and the port
    // stays 0.
    if (cert.isEmpty() || key.isEmpty())
    {
        failure = "no test certificate: run this test through ctest (run_isolated.sh --test-ca)";
        return;
    }

    // A fresh, not yet existing name, so records from earlier servers never mix with this one's.
    dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
              .getNonexistentChildFile ("report-server", "", false);

    if (! dir.createDirectory())
    {
        failure = "cannot create " + dir.getFullPathName();
        return;
    }

    const juce::String script = juce::String (QUORVANE_TEST_SOURCE_DIR) + "/support/https_server.py";
    // Status, body and both hold times are always passed to the script; the boolean options add
    // flags only when set.
    juce::StringArray arguments { "python3", script,
                                  "--dir", dir.getFullPathName(),
                                  "--cert", cert,
                                  "--key", key,
                                  "--status", juce::String (options.status),
                                  "--body", options.body,
                                  "--hold-first-ms", juce::String (options.hold_first_ms),
                                  "--hold-all-ms", juce::String (options.hold_all_ms) };
    if (options.close_without_answer)
        arguments.add ("--close-without-answer");
    if (options.other_listeners)
        arguments.add ("--other-listeners");
    if (options.endless_answer)
        arguments.addArray ({ "--endless-answer", "--answer-bytes-per-second", juce::String (options.answer_bytes_per_second) });

    // The pointers point into the strings of "arguments", which outlive the spawn; the final
    // nullptr ends the list as exec-style calls require.
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);

    const auto output = dir.getChildFile ("server.out").getFullPathName();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Stdin comes from /dev/null; stdout is appended to server.out and stderr is duplicated onto
    // it, so a failed start's messages can be read back below.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = 0;
    // posix_spawnp searches PATH for python3 and returns an error number instead of setting errno,
    // hence strerror(spawned).
    const auto spawned = posix_spawnp (&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
    {
        failure = "cannot start python3: " + juce::String (std::strerror (spawned));
        return;
    }

    // From here on, the ServerProcess destructor ends the child on every return path, including
    // the failed start below.
    process = std::make_unique<ServerProcess> (pid);

    const auto port_file = dir.getChildFile ("port");
    // Waits up to 60 s for the server's port file, stopping early if the process has already
    // exited.
    const auto started = wait_until ([&] { return port_file.existsAsFile() || process->has_exited(); }, 60000);

    if (! started || ! port_file.existsAsFile())
    {
        failure = "the test server did not start: " + dir.getChildFile ("server.out").loadFileAsString();
        return;
    }

    // trim drops a trailing newline before the number is parsed.
    bound_port = port_file.loadFileAsString().trim().getIntValue();

    if (options.other_listeners)
    {
        // Two space-separated numbers: the other HTTPS port first, the plain-HTTP port second.
        const auto others = juce::StringArray::fromTokens (dir.getChildFile ("other-ports").loadFileAsString(), " ", "");
        other_https_port = others[0].getIntValue();
        plain_http_port = others[1].getIntValue();
    }

    ::setenv (shared_server_variable, (juce::String (bound_port) + " " + dir.getFullPathName()).toRawUTF8(), 1);
}

// An attached child owns no process and leaves the parent's variable alone. The parent clears the
// variable only if it spawned a server, then ends it.
ReportServer::~ReportServer()
{
    if (attached)
        return;

    if (process != nullptr)
        ::unsetenv (shared_server_variable);

    process.reset();
}

juce::String ReportServer::host() const
{
    return "127.0.0.1:" + juce::String (bound_port);
}

std::vector<ReceivedRequest> ReportServer::requests() const
{
    std::vector<ReceivedRequest> result;

    // Records are sorted by file name, so the result does not depend on the order of the directory
    // listing.
    auto files = dir.findChildFiles (juce::File::findFiles, false, "request-*.json");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName() < b.getFileName(); });

    for (const auto& file : files)
    {
        const auto record = juce::JSON::parse (file);
        ReceivedRequest request;
        request.listener = record["listener"].toString();
        request.method = record["method"].toString();
        request.path = record["path"].toString();

        // Each header is stored as a two-element array of name and value.
        if (auto* headers = record["headers"].getArray())
            for (const auto& h : *headers)
                request.headers.emplace_back (h[0].toString(), h[1].toString());

        // Decodes the base64 body straight into request.body; flush makes sure the bytes have
        // reached the block.
        juce::MemoryOutputStream body (request.body, false);
        juce::Base64::convertFromBase64 (body, record["body_base64"].toString());
        body.flush();

        result.push_back (std::move (request));
    }

    return result;
}

bool ReportServer::wait_for_requests (size_t n, int timeout_ms) const
{
    // Re-reads and parses every record on each 10 ms poll.
    return wait_until ([&] { return requests().size() >= n; }, timeout_ms);
}

void ReportServer::release() const
{
    // The server only needs the file to exist; it carries no content.
    dir.getChildFile ("release").create();
}

void ReportServer::redirect (int status, const juce::String& location) const
{
    auto rule = std::make_unique<juce::DynamicObject>();
    rule->setProperty ("status", status);
    rule->setProperty ("location", location);

    // Replaced as a whole, so that the server never reads half a rule.
    const auto temporary = dir.getChildFile ("redirect.tmp");
    // Written to a temporary file and then moved over any earlier "redirect" file.
    temporary.replaceWithText (juce::JSON::toString (juce::var (rule.release())));
    temporary.moveFileTo (dir.getChildFile ("redirect"));
}

void ReportServer::stop_redirecting() const
{
    // Without the file, the server answers as its options say again.
    dir.getChildFile ("redirect").deleteFile();
}

std::unique_ptr<vq::Raven_juce> ReportServer::make_client() const
{
    return std::make_unique<vq::Raven_juce> (test_public_key, host().toStdString(), "16");
}

void ReportServer::point_reporter_here() const
{
    vq::Logger::getInstance()->set_raven (make_client());
}

//==============================================================================
int unused_port()
{
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // If the bind or the lookup fails, the result is 0.
    const int s = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    int port = 0;
    if (::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
        && ::getsockname (s, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);

    ::close (s);
    return port;
}

juce::String decode_event_body (const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream compressed;
    if (! juce::Base64::convertFromBase64 (compressed, body.toString()))
        return {};

    // zlib format (header, deflate, Adler-32); only a complete stream counts.
    z_stream stream {};
    // windowBits 15 expects zlib-wrapped data, not raw deflate or gzip.
    if (inflateInit2 (&stream, 15) != Z_OK)
        return {};

    stream.next_in = static_cast<Bytef*> (const_cast<void*> (compressed.getData()));
    stream.avail_in = static_cast<uInt> (compressed.getDataSize());

    juce::MemoryOutputStream text;
    char chunk[16384];
    int result = Z_OK;

    // Each pass appends whatever inflate produced. The loop stops on Z_STREAM_END, on an error, or
    // on Z_BUF_ERROR once the input runs out.
    while (result == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*> (chunk);
        stream.avail_out = sizeof (chunk);
        result = inflate (&stream, Z_NO_FLUSH);
        text.write (chunk, sizeof (chunk) - stream.avail_out);
    }

    // Both a truncated stream and bytes left over after its end give empty text.
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd (&stream);

    return complete ? text.toUTF8() : juce::String();
}

juce::var event_of (const ReceivedRequest& request)
{
    return juce::JSON::parse (decode_event_body (request.body));
}

juce::String text_of_report (const std::string& error_stream, const std::string& title)
{
    // rfind with position 0 is a prefix test; for example, title "Crash:" and stream "Crash:boom"
    // give "boom".
    if (error_stream.rfind (title, 0) != 0)
        return {};

    return juce::String::fromUTF8 (error_stream.substr (title.size()).c_str());
}

juce::StringArray keys_of (const juce::var& object)
{
    juce::StringArray keys;

    // A value that is not an object gives an empty list.
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());

    return keys;
}

bool drain_message_queue (int timeout_ms)
{
    // The shared flag outlives a timed-out wait, so the callback can still run later. Messages run
    // in order, so once this one runs, everything posted before it has been handled.
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    return pump_until ([handled] { return handled->load(); }, timeout_ms);
}
} // namespace quorvane_test
