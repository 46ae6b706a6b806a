// The allocator set-up main() makes first thing: large blocks are mapped on their own and given
// back when freed.
#include "allocator.h"

#include <QTest>

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TstAllocator : public QObject {
    Q_OBJECT

private slots:
    // A large block freed is given back, and the next one is mapped on its own again instead of
    // being carved out of the heap.
    void largeBlocksStayMapped() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("glibc's own allocator only");
#else
        tallivo::tuneAllocator();
        const int mappedBefore = mallinfo2().hblks;
        for (int round = 0; round < 2; ++round) {
            void *block = std::malloc(4 * 1024 * 1024);
            QVERIFY(block);
            QCOMPARE(int(mallinfo2().hblks), mappedBefore + 1);
            std::free(block);
            QCOMPARE(int(mallinfo2().hblks), mappedBefore);
        }
#endif
    }
};

QTEST_GUILESS_MAIN(TstAllocator)
#include "tst_allocator.moc"
