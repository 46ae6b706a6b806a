#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tallivo {

// The body of every request, a GET's empty one included, as Qt's HTTP layer reads it. When a
// connection closes before the answer, Qt rewinds the body and sends the request again, up to three
// times; this device refuses that rewind, so the request fails with ContentReSendError instead of
// leaving the program a second time. A GET has no body that Qt could rewind, so it gets an empty
// one (which adds "Content-Length: 0"). Redirects are followed by the client itself, each as a new
// request with a body of its own, so no rewind is ever needed.
class SendOnceBody final : public QIODevice {
public:
    explicit SendOnceBody(QByteArray data)
        : m_data(std::move(data)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_data.size() - m_offset + QIODevice::bytesAvailable();
    }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

} // namespace tallivo
