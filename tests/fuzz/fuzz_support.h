#pragma once
// Bounded randomized testing: a seeded generator of hostile inputs and a
// watchdog that turns a hang into a failure naming the input.
//
// TILO_FUZZ_SEED picks another seed (the default one is fixed, so CI runs are
// repeatable); TILO_FUZZ_ROUNDS multiplies the number of cases for a longer run.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace fuzz {

inline std::uint64_t seed()
{
    const QByteArray s = qgetenv("TILO_FUZZ_SEED");
    return s.isEmpty() ? 20240601u : s.toULongLong();
}

inline int rounds(int base)
{
    const int m = qEnvironmentVariableIntValue("TILO_FUZZ_ROUNDS");
    return base * (m > 0 ? m : 1);
}

class Gen {
public:
    explicit Gen(std::uint64_t salt) : rng_(seed() ^ (salt * 0x9E3779B97F4A7C15ull)) {}

    std::uint64_t u64() { return rng_(); }
    int below(int n) { return n <= 0 ? 0 : int(rng_() % std::uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    std::int64_t i64() { return std::int64_t(rng_()); }

    // Values that break arithmetic more often than uniform ones do.
    std::int64_t edgyInt()
    {
        static const std::int64_t edges[] = {0,
                                             1,
                                             -1,
                                             5000,
                                             -5000,
                                             9999,
                                             10000,
                                             -10000,
                                             INT64_MAX,
                                             INT64_MIN,
                                             INT64_MAX - 1,
                                             INT64_MIN + 1,
                                             INT64_MAX / 10000,
                                             INT64_MIN / 10000,
                                             922337203685477,
                                             4611686018427387904};
        switch (below(4)) {
        case 0:
            return std::int64_t(std::uint64_t(edges[below(int(std::size(edges)))]) +
                                std::uint64_t(below(3) - 1)); // wraps
        case 1:
            return i64();
        case 2:
            return i64() >> below(63);
        default:
            return std::int64_t(below(2000000)) - 1000000;
        }
    }

    // A character from an alphabet weighted toward what parsers care about.
    QChar interestingChar(const QString &alphabet)
    {
        switch (below(10)) {
        case 0:
            return QChar(char16_t(below(0x80))); // any ASCII, controls included
        case 1: {
            static const char16_t odd[] = {0x00A0, 0x202F, 0x2009, 0xFEFF, 0x0660, 0x0663, 0x06F5, 0xFF11,
                                           0x00E9, 0x0152, 0xD800, 0xDC00, 0xFFFD, 0x0000, 0x2028, 0x00B2};
            return QChar(odd[below(int(std::size(odd)))]); // Unicode digits, spaces, lone surrogates
        }
        default:
            return alphabet[below(int(alphabet.size()))];
        }
    }

    QString text(const QString &alphabet, int maxLen)
    {
        QString s;
        const int n = below(maxLen + 1);
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += interestingChar(alphabet);
        return s;
    }

    QByteArray bytes(int maxLen)
    {
        QByteArray b;
        const int n = below(maxLen + 1);
        for (int i = 0; i < n; ++i)
            b += char(below(256));
        return b;
    }

private:
    std::mt19937_64 rng_;
};

// Aborts the program, naming the input, when one call runs longer than the limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit = std::chrono::seconds(5))
        : limit_(limit), thread_([this] { run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void begin(const QString &input)
    {
        std::lock_guard<std::mutex> lock(m_);
        input_ = input.toStdString();
        started_ = std::chrono::steady_clock::now();
        busy_ = true;
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(m_);
        busy_ = false;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_);
        while (!stop_) {
            cv_.wait_for(lock, std::chrono::milliseconds(200));
            if (busy_ && std::chrono::steady_clock::now() - started_ > limit_) {
                std::fprintf(stderr, "HANG: one call ran over %lld ms on input [%s]\n",
                             static_cast<long long>(limit_.count()), input_.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::chrono::milliseconds limit_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool busy_ = false;
    std::string input_;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

// Runs one call under the watchdog.
template <class F> auto guarded(Watchdog &w, const QString &input, F &&f)
{
    struct End {
        Watchdog &w;
        ~End() { w.end(); }
    } end{w};
    w.begin(input);
    return f();
}

// Exact reference for the rounding the code under test must do: half away from zero.
inline __int128 roundHalfAway(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den, r = num % den;
    if (r < 0)
        r = -r;
    if (2 * r >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

// Printable form of an input for failure messages (control and non-ASCII characters escaped).
inline std::string show(const QString &s)
{
    std::string out = "\"";
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != u'"' && u != u'\\') {
            out += char(u);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(u));
            out += buf;
        }
    }
    return out + "\"";
}

} // namespace fuzz
