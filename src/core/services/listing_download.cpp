#include "services/listing_download.h"

#include "entities/failure.h"
#include "entities/listing_decoder.h"
#include "services/listing_answer.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tallivo {

namespace {

// Below this the freed memory of a decode is small enough to leave to the allocator.
constexpr qsizetype trimAfterBodyBytes = 4 * 1024 * 1024;

// The reader's transient memory and the body were freed in a worker's arena, which glibc keeps
// for later allocations that a window never makes; give those pages back.
void trimAfterLargeBody(qsizetype bodyBytes) {
#ifdef __GLIBC__
    if (bodyBytes >= trimAfterBodyBytes)
        malloc_trim(0);
#else
    Q_UNUSED(bodyBytes);
#endif
}

// A server error's page or error object is no listing; its status tells more than its shape.
[[noreturn]] void rethrowListingFailure(std::exception_ptr failure, int statusCode) {
    if (statusCode < 500 || statusCode > 599)
        std::rethrow_exception(failure);
    const QString status = QStringLiteral("The server answered with status %1: ").arg(statusCode);
    try {
        std::rethrow_exception(failure);
    } catch (const FormatFailure &format) {
        throw ServerErrorFailure(statusCode, status + format.description());
    } catch (const TypeError &type) {
        throw ServerErrorFailure(statusCode, status + type.description());
    }
}

template <typename Record>
QCoro::Task<QList<Record>> readListingOnWorker(HttpResponse response,
                                               QList<Record> (*read)(const HttpResponse &)) {
    // Shared with the worker, so that neither side depends on the other still being there.
    struct Job {
        HttpResponse response;
        QList<Record> records;
        std::exception_ptr failure;
        QPromise<void> done;
    };
    auto job = std::make_shared<Job>();
    const int statusCode = response.statusCode;
    job->response = std::move(response);
    const QFuture<void> done = job->done.future();
    QThreadPool::globalInstance()->start([job, read] {
        job->done.start();
        const qsizetype bodyBytes = job->response.body.size();
        try {
            job->records = read(job->response);
        } catch (...) {
            job->failure = std::current_exception();
        }
        job->response = HttpResponse();
        trimAfterLargeBody(bodyBytes);
        job->done.finish();
    });
    co_await done;
    if (job->failure) {
        rethrowListingFailure(job->failure, statusCode);
    }
    co_return std::move(job->records);
}

std::atomic<int> downloadsInProgress{0};

// Raised in the worker when the body will not be completed.
struct Abandoned {};

// A listing download: the pieces from the GUI thread to the worker, and the outcome back. Shared,
// so that neither side depends on the other still being there.
template <typename Record> struct ListingDownload {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<QByteArray> pieces;
    bool complete = false;  // no more pieces come
    bool abandoned = false; // the body will not be complete; the worker stops
    bool read = false;      // the worker is done; later pieces are dropped
    qsizetype bytes = 0;

    QList<Record> records;
    std::exception_ptr failure;
    QPromise<void> done;

    void add(QByteArray piece) {
        {
            const std::lock_guard lock(mutex);
            if (read || abandoned || complete)
                return;
            bytes += piece.size();
            pieces.push_back(std::move(piece));
        }
        arrived.notify_one();
    }

    void end(bool whole) {
        {
            const std::lock_guard lock(mutex);
            if (whole)
                complete = true;
            else if (!complete)
                abandoned = true;
        }
        arrived.notify_one();
    }
};

template <typename Record> class DownloadFeed final : public ListingFeed {
public:
    explicit DownloadFeed(ListingDownload<Record> &download)
        : m_download(download) {}

    QByteArrayView next() override {
        m_piece = QByteArray(); // freed here, before the wait
        std::unique_lock lock(m_download.mutex);
        m_download.arrived.wait(lock, [this] {
            return !m_download.pieces.empty() || m_download.complete || m_download.abandoned;
        });
        if (m_download.abandoned)
            throw Abandoned{};
        if (m_download.pieces.empty())
            return {};
        m_piece = std::move(m_download.pieces.front());
        m_download.pieces.pop_front();
        return m_piece;
    }

private:
    ListingDownload<Record> &m_download;
    QByteArray m_piece;
};

// Called on a reader thread: the window's thread keeps drawing while a large answer is read, also
// where it shares a core with the reader.
void yieldToTheWindow() {
#ifdef Q_OS_LINUX
    // On Linux a thread has its own nice value; 10 gives it about a tenth of a contended core.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

bool isJson(const QByteArray &contentType) {
    const qsizetype parameters = contentType.indexOf(';');
    const QByteArray type =
        (parameters < 0 ? contentType : contentType.left(parameters)).trimmed().toLower();
    return type == "application/json";
}

// Starts the worker at the answer's head, when the answer is one to read while it arrives.
template <typename Record> class ListingSink final : public BodySink {
public:
    using Decode = QList<Record> (*)(ListingFeed &, ListingEncoding, const QString &);

    explicit ListingSink(Decode decode)
        : m_decode(decode) {}
    ~ListingSink() override {
        if (m_download)
            m_download->end(false);
    }

    bool accept(const HttpResponse &head) override {
        if (head.statusCode != 200 || !isJson(head.headers.value("content-type")))
            return false;
        const QByteArray charset = head.charset();
        const std::optional<ListingEncoding> encoding = listingEncodingOf(charset);
        if (!encoding)
            return false;
        auto download = std::make_shared<ListingDownload<Record>>();
        download->done.start();
        // A thread of its own: it waits for the pieces, which would hold a pool thread that the
        // TLS set-up or another reading may need for as long as the download takes. Without one
        // the body is read whole.
        ++downloadsInProgress;
        try {
            std::thread(&ListingSink::read, download, m_decode, *encoding, notTextFailure(charset))
                .detach();
        } catch (const std::system_error &) {
            --downloadsInProgress;
            return false;
        }
        m_download = std::move(download);
        m_done = m_download->done.future();
        return true;
    }

    void write(QByteArray bytes) override { m_download->add(std::move(bytes)); }

    bool taken() const { return bool(m_download); }

    // Once the body is complete: the records, or the reader's failure.
    QCoro::Task<QList<Record>> records() {
        std::shared_ptr<ListingDownload<Record>> download = m_download;
        download->end(true);
        co_await QFuture<void>(m_done);
        if (download->failure)
            std::rethrow_exception(download->failure);
        co_return std::move(download->records);
    }

    void abandon() override {
        if (m_download)
            m_download->end(false);
    }

private:
    // The worker.
    static void read(std::shared_ptr<ListingDownload<Record>> download, Decode decode,
                     ListingEncoding encoding, QString failure) {
        yieldToTheWindow();
        {
            DownloadFeed<Record> feed(*download);
            try {
                download->records = decode(feed, encoding, failure);
            } catch (const Abandoned &) {
            } catch (...) {
                download->failure = std::current_exception();
            }
        }
        qsizetype bytes = 0;
        {
            const std::lock_guard lock(download->mutex);
            download->read = true;
            download->pieces.clear();
            bytes = download->bytes;
        }
        trimAfterLargeBody(bytes);
        --downloadsInProgress;
        download->done.finish();
    }

    Decode m_decode;
    std::shared_ptr<ListingDownload<Record>> m_download;
    QFuture<void> m_done;
};

} // namespace

QCoro::Task<QList<Guest>> readGuestListingOnWorker(HttpResponse response) {
    return readListingOnWorker(std::move(response), &readGuestListing);
}

QCoro::Task<QList<Event>> readEventListingOnWorker(HttpResponse response) {
    return readListingOnWorker(std::move(response), &readEventListing);
}

QCoro::Task<QList<Guest>> sendForGuestListing(HttpClient &http, HttpRequest request) {
    auto sink = std::make_shared<ListingSink<Guest>>(&decodeGuestItems);
    HttpResponse response;
    try {
        response = co_await http.send(std::move(request), sink);
    } catch (...) {
        sink->abandon();
        throw;
    }
    if (!sink->taken())
        co_return co_await readGuestListingOnWorker(std::move(response));
    co_return co_await sink->records();
}

int listingDownloadsInProgress() {
    return downloadsInProgress;
}

} // namespace tallivo
