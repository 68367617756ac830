// Work blocks of the overlay (marks and graph), planar buffer and ring engines. The program
// builds twice: in the SQLite extension's form each use takes a block of its own; in the
// external-procedure form (QUILLET_MORVANE_REVISION) it runs inside one stand-in call and the
// engines borrow the call context's buffers, which must be reused, grown with their contents
// and never shared.
#include <gtest/gtest.h>

#include <cstring>

#include "overlay_fixtures.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/model/sg_engine_buffers.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_overlay_ops.h"

#ifdef QUILLET_MORVANE_REVISION
#include "oracle/extproc_context.h"
#endif

namespace {

using namespace ovtest;

TEST(EngineBuffers, EnginesGiveTheSameResultsOnBorrowedBuffers)
{
    const ShapePtr a = wkt("POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))");
    const ShapePtr b = wkt("POLYGON ((50 50, 150 50, 150 150, 50 150, 50 50))");
    ASSERT_TRUE(a && b);
    for (int run = 0; run < 2; ++run) {  // the second run reuses what the first left
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgShapeDifference(a.get(), b.get(), out.get()), SG_SUCCESS);
        EXPECT_DOUBLE_EQ(SgsShapeArea(out.get()), 7500.0);
        const ShapePtr line = from_points(SG_ENTITY_LINE, {{{1000, 1000}, {3000, 1000}}});
        ShapePtr buffered = empty_shape();
        ASSERT_EQ(SgShapeGenerateBuffer(line.get(), 5000, buffered.get(), 100), SG_SUCCESS);
        EXPECT_EQ(buffered->envelope.minx, 900);
        EXPECT_EQ(buffered->envelope.maxy, 1100);
    }
    const ShapePtr two = from_points(SG_ENTITY_AREA, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                                      {{20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}}});
    ASSERT_EQ(SgsVerrot(two.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(two->area, 200.0);
    EXPECT_EQ(two->points[1].x, 10);  // the first ring now runs counter-clockwise
#ifdef QUILLET_MORVANE_REVISION
    ASSERT_NE(pHandle, nullptr);
    EXPECT_NE(pHandle->overlay_staging.block, nullptr);
    EXPECT_NE(pHandle->buffer_engine.block, nullptr);
    EXPECT_GE(pHandle->buffer_engine.capacity, 2u * 16);  // the simplified copy of the line's points
    EXPECT_NE(pHandle->ring_rotation.block, nullptr);
    EXPECT_NE(pHandle->overlay_graph.block, nullptr);
    const void* kept = pHandle->overlay_staging.block;
    const void* kept_graph = pHandle->overlay_graph.block;
    ShapePtr again = empty_shape();
    ASSERT_EQ(SgShapeDifference(a.get(), b.get(), again.get()), SG_SUCCESS);
    EXPECT_EQ(pHandle->overlay_staging.block, kept);
    EXPECT_EQ(pHandle->overlay_graph.block, kept_graph);
#endif
}

TEST(EngineBuffers, GrowthKeepsContentsAndNestedUsesGetTheirOwnBlocks)
{
    for (SgEngineBuffer kind :
         {SG_ENGINE_OVERLAY, SG_ENGINE_PLANAR_BUFFER, SG_ENGINE_RING_ROTATION, SG_ENGINE_OVERLAY_GRAPH}) {
        auto* outer = static_cast<unsigned char*>(SgsEngineBufferAcquire(kind, 100));
        ASSERT_NE(outer, nullptr);
        std::memset(outer, 7, 100);
        auto* inner = static_cast<unsigned char*>(SgsEngineBufferAcquire(kind, 100));
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(inner, outer);
        EXPECT_EQ(inner[99], 0);  // zero-filled, not the outer use's bytes
        SgsEngineBufferRelease(kind, inner);

        auto* grown = static_cast<unsigned char*>(SgsEngineBufferGrow(kind, outer, 200000, 100));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown[0], 7);
        EXPECT_EQ(grown[99], 7);
        EXPECT_EQ(grown[100], 0);
        EXPECT_EQ(grown[199999], 0);
#ifdef QUILLET_MORVANE_REVISION
        const JxsBuffer* b[] = {&pHandle->overlay_staging, &pHandle->buffer_engine, &pHandle->ring_rotation,
                                &pHandle->overlay_graph};
        EXPECT_EQ(b[kind]->block, grown);
        EXPECT_GE(b[kind]->capacity, 200000u);
#endif
        SgsEngineBufferRelease(kind, grown);
        // Released, the buffer is lent again, zero-filled.
        auto* next = static_cast<unsigned char*>(SgsEngineBufferAcquire(kind, 1000));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next[0], 0);
        SgsEngineBufferRelease(kind, next);
    }
}

}  // namespace
