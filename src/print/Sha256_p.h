#pragma once
// Module-internal: SHA-256 through libcrypto, several times faster than
// Qt's own. Tells equal pictures of a print apart from different ones: a
// picture comes from outside, and no two different ones may pass as one.

#include <QByteArray>
#include <QByteArrayView>

#include <openssl/evp.h>

#include <memory>

namespace marvolect {

class Sha256
{
public:
    Sha256() : m_context(EVP_MD_CTX_new())
    {
        m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1;
    }

    void add(QByteArrayView bytes)
    {
        m_ok = m_ok && EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size())) == 1;
    }

    // The digest; empty when libcrypto failed.
    QByteArray result()
    {
        QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int size = 0;
        m_ok = m_ok && EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) == 1;
        digest.resize(m_ok ? qsizetype(size) : 0);
        return digest;
    }

    static QByteArray of(QByteArrayView bytes)
    {
        Sha256 digest;
        digest.add(bytes);
        return digest.result();
    }

private:
    struct Free
    {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
    bool m_ok = false;
};

} // namespace marvolect
