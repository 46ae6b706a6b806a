// The allocator set-up main() makes first thing: threads that allocate at the same time share at
// most two arenas, so that what one of them frees can be reused by the others; large blocks are
// mapped on their own and given back when freed.
#include "allocator.h"

#include <QTest>

#include <barrier>
#include <cstdio>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TstAllocator : public QObject {
    Q_OBJECT

private slots:
    void threadsShareTwoArenas() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("glibc's own allocator only");
#else
        tallivo::limitAllocatorArenas();
        // Each thread holds its blocks until all have allocated, so none can hand its arena on.
        constexpr int threads = 6;
        std::barrier allAllocated(threads);
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back([&allAllocated] {
                std::vector<void *> blocks;
                for (int k = 0; k < 64; ++k)
                    blocks.push_back(std::malloc(1024));
                allAllocated.arrive_and_wait();
                for (void *block : blocks)
                    std::free(block);
            });
        }
        for (std::thread &worker : workers)
            worker.join();

        char *report = nullptr;
        size_t size = 0;
        FILE *stream = open_memstream(&report, &size);
        QVERIFY(stream);
        QCOMPARE(malloc_info(0, stream), 0);
        std::fclose(stream);
        const QByteArray xml(report, qsizetype(size));
        std::free(report);
        QVERIFY2(xml.count("<heap nr=") <= 2, xml.constData());
#endif
    }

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
