/*
 * Presents one HTTP exchange as a byte stream, driven by a run loop or by a caller that polls.
 * Both ways advance the same exchange with pump(): onReady() does so when the socket is ready and
 * then tells the client, hasBytesAvailable() and read() do so from the caller. After pumping,
 * syncSource() brings the run loop source in line with the exchange's socket. Scheduling may come
 * before or after open(), but reading needs open() first.
 */
#include "platform/http/HttpReadStream.h"

#include <poll.h>

#include <atomic>

#include "platform/http/HttpExchange.h"

namespace platform::http {
namespace {
// Read once as a stream is built, so a change leaves existing streams as they were.
std::atomic<bool> gRefuseClients{false};
}

using runloop::RunLoop;

class HttpReadStream::Impl {
public:
    explicit Impl(HttpReadStream& owner, Request request)
        : owner_(owner), exchange_(std::move(request)), refuse_(gRefuseClients.load()) {}

    ~Impl() { close(); }

    bool setClient(unsigned mask, Client client, void* context) {
        // A null client passes even on a refusing stream, so removing a client succeeds.
        if (refuse_ && client != nullptr) return false;
        mask_ = mask;
        client_ = client;
        context_ = context;
        return true;
    }

    void schedule(RunLoop& loop, const std::string& mode) {
        // A stream holds one loop and mode at a time; a second call is ignored until unschedule()
        // has cleared the first.
        if (loop_ != nullptr) return;
        loop_ = &loop;
        mode_ = mode;
        syncSource();
    }

    void unschedule(RunLoop& loop, const std::string& mode) {
        if (loop_ != &loop || mode_ != mode) return;
        removeSource();
        loop_ = nullptr;
    }

    bool open() {
        if (opened_ || closed_) return false;
        // Set before start(), so a stream whose start failed cannot be opened again.
        opened_ = true;
        if (!exchange_.start()) return false;
        syncSource();
        return true;
    }

    bool hasBytesAvailable() {
        // With nothing left to wait for, an opened stream gives true, so that the caller goes on
        // to read() and learns of the end or failure there.
        if (!active()) return closed_ ? false : opened_;
        if (exchange_.bodyAvailable() == 0) {
            exchange_.pump();
            syncSource();
        }
        return exchange_.bodyAvailable() > 0 || !active();
    }

    long read(std::uint8_t* out, std::size_t max) {
        if (closed_ || !opened_) return -1;
        // Buffered bytes are handed out even after a failure; the end (0) or the failure (-1)
        // shows once the buffer is empty.
        while (exchange_.bodyAvailable() == 0 && active()) {
            // Built anew on each turn, since pump() can change the awaited events and the socket
            // itself.
            pollfd p{exchange_.fd(), exchange_.pollEvents(), 0};
            ::poll(&p, 1, -1);
            exchange_.pump();
        }
        syncSource();
        if (exchange_.bodyAvailable() > 0) return static_cast<long>(exchange_.takeBody(out, max));
        return exchange_.state() == HttpExchange::State::Done ? 0 : -1;
    }

    StreamStatus status() const {
        if (closed_) return StreamStatus::Closed;
        if (!opened_) return StreamStatus::NotOpen;
        switch (exchange_.state()) {
            case HttpExchange::State::Failed:
                return StreamStatus::Error;
            case HttpExchange::State::Done:
                // A complete reply may still be unread: with 300 bytes buffered the stream is
                // Open, and AtEnd once they are taken.
                return exchange_.bodyAvailable() == 0 ? StreamStatus::AtEnd : StreamStatus::Open;
            case HttpExchange::State::Connecting:
                return StreamStatus::Opening;
            default:
                return StreamStatus::Open;
        }
    }

    StreamError error() const {
        if (exchange_.state() != HttpExchange::State::Failed) return {};
        const Error& e = exchange_.error();
        // An errno takes precedence: the failure is then reported in the POSIX domain, without its
        // ErrorCode.
        if (e.posixError != 0) return {kStreamErrorDomainPOSIX, e.posixError};
        return {kStreamErrorDomainHTTP, e.code};
    }

    std::optional<Response> responseHeader() const { return exchange_.response(); }

    void close() {
        // Lets the destructor follow an explicit close().
        if (closed_) return;
        removeSource();
        exchange_.abort();
        closed_ = true;
    }

private:
    bool active() const {
        const auto s = exchange_.state();
        return !closed_ && s != HttpExchange::State::Done && s != HttpExchange::State::Failed &&
               s != HttpExchange::State::Idle;
    }

    void removeSource() {
        if (loop_ != nullptr && source_ != 0) loop_->remove(source_);
        source_ = 0;
        sourceFd_ = -1;
    }

    // Keeps the run loop source in line with the socket: gone once the exchange has ended.
    void syncSource() {
        if (loop_ == nullptr) return;
        if (!active()) {
            removeSource();
            return;
        }
        // A source is tied to the descriptor it was added with: the same socket just gets new
        // events, another one needs a new source.
        if (source_ != 0 && sourceFd_ == exchange_.fd()) {
            loop_->setFdEvents(source_, exchange_.pollEvents());
            return;
        }
        removeSource();
        sourceFd_ = exchange_.fd();
        source_ = loop_->addFdSource(sourceFd_, exchange_.pollEvents(), mode_,
                                     [this](short) { onReady(); });
    }

    void emit(unsigned event) {
        if (client_ != nullptr && (mask_ & event) != 0) client_(owner_, event, context_);
    }

    void onReady() {
        exchange_.pump();
        // Comes before the client is called, because the client may unschedule or close the stream
        // in its callback.
        syncSource();
        // One pump() can both connect and bring body bytes, so the opening is reported ahead of
        // them.
        if (!openReported_ && exchange_.connected()) {
            openReported_ = true;
            emit(kStreamEventOpenCompleted);
            if (closed_) return;
        }
        while (exchange_.bodyAvailable() > 0) {
            const std::size_t before = exchange_.bodyAvailable();
            emit(kStreamEventHasBytesAvailable);
            // With 1500 bytes buffered and reads of 1024, the client is called at 1500 and again
            // at 476. Without this check a client that takes nothing would keep the loop running
            // forever.
            if (closed_ || exchange_.bodyAvailable() == before) break;
        }
        if (closed_ || endReported_) return;
        if (exchange_.state() == HttpExchange::State::Done && exchange_.bodyAvailable() == 0) {
            endReported_ = true;
            emit(kStreamEventEndEncountered);
        } else if (exchange_.state() == HttpExchange::State::Failed) {
            endReported_ = true;
            emit(kStreamEventErrorOccurred);
        }
    }

    HttpReadStream& owner_;
    HttpExchange exchange_;
    const bool refuse_;
    unsigned mask_ = 0;
    Client client_ = nullptr;
    void* context_ = nullptr;
    RunLoop* loop_ = nullptr;
    std::string mode_;
    RunLoop::SourceId source_ = 0;
    int sourceFd_ = -1;
    bool opened_ = false;
    bool closed_ = false;
    bool openReported_ = false;
    bool endReported_ = false;
};

HttpReadStream::HttpReadStream(Request request)
    : impl_(std::make_unique<Impl>(*this, std::move(request))) {}
// Defined here, where Impl is complete, as unique_ptr needs to delete it.
HttpReadStream::~HttpReadStream() = default;
bool HttpReadStream::setClient(unsigned mask, Client client, void* context) {
    return impl_->setClient(mask, client, context);
}
void HttpReadStream::scheduleWithRunLoop(RunLoop& loop, const std::string& mode) {
    impl_->schedule(loop, mode);
}
void HttpReadStream::unscheduleFromRunLoop(RunLoop& loop, const std::string& mode) {
    impl_->unschedule(loop, mode);
}
bool HttpReadStream::open() { return impl_->open(); }
bool HttpReadStream::hasBytesAvailable() { return impl_->hasBytesAvailable(); }
long HttpReadStream::read(std::uint8_t* out, std::size_t max) { return impl_->read(out, max); }
StreamStatus HttpReadStream::status() const { return impl_->status(); }
StreamError HttpReadStream::error() const { return impl_->error(); }
std::optional<Response> HttpReadStream::responseHeader() const { return impl_->responseHeader(); }
void HttpReadStream::close() { impl_->close(); }
void HttpReadStream::refuseClients(bool refuse) { gRefuseClients = refuse; }

}  // namespace platform::http
