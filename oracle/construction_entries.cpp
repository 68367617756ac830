// Construction and verification entry points of morvane: Verify checks and normalises a
// stored geometry (a simple line that is not simple comes back as a line), and the wedge,
// circle and ellipse generators build a parametric polygon from a centre and its measures
// after checking them.
#include "oracle/geometry_args.h"

#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace mv_construction {

using jxs_entry::raise_text;
using jxs_entry::raise_conversion;

// Releases what a call built: the record's arrays and parametric record, the coordinate system.
void release(comp_feature& f, SgCoordRef* cr)
{
    // The parametric record is freed on its own and cleared at once, so SgsShapeFree never meets a
    // freed pointer. Of cr only the coordinate systems go: the SgCoordRef itself stays with the
    // caller, since Verify, the wedge and the ellipse keep it on the stack.
    SgShape& s = f.feature_shape;
    JXS_feature_free(&f);
    SgsFree(s.parametric);
    s.parametric = nullptr;
    SgsShapeFree(&s);
    JXS_coordref_delete_systems(cr);
}

// Takes the result and writes it: 0, or the entry's result after raising.
int write_result(ExtProcInfo* ctx, comp_feature& f, SgCoordRef* cr, const JxsGeometryOut& o, bool verify)
{
    // Ownership depends on the outcome. On either failure f and cr are released here and the error
    // has been raised, so the caller must just return. On success both are still the caller's to
    // release.
    ShapeParams p{};
    void* points = nullptr;
    int32_t count = 0;
    const int rc = KivShapeGetParams(ctx, &f, 0, &p, &points, &count);
    if (rc) {
        // The count indicator goes to -1 so that a failed call reads as NULL. The pointer is
        // tested first because a result set may carry no such indicator.
        if (o.numpts_ind) *o.numpts_ind = -1;
        release(f, cr);
        // A return of -1 is reported with the last OCI error text under 20003, while other codes
        // appear as a number in the 20802 message.
        if (rc == -1) return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
        return JXS_raise_application_error(ctx, 20802, "Error generating shape, return_code = %d", rc);
    }
    if (JXS_set_geometry(ctx, &p, &o, points, count)) {  // raised already
        // Only Verify passes verify as true; for the generators the indicator is left as
        // JXS_set_geometry left it.
        if (verify && o.numpts_ind) *o.numpts_ind = -1;
        release(f, cr);
        return -1;
    }
    return 0;
}

// The centre of a generated shape; z and m are read only when their indicators are not -1.
struct Centre {
    // An ordinate that is not supplied stays 0, and its has_ flag tells the generators whether to
    // use it.
    SgPoint point{0, 0, 0, 0};
    bool has_z = false, has_m = false;
};

int read_centre(ExtProcInfo* ctx, const OCINumber* x, const OCINumber* y, const OCINumber* z, sb2 z_ind,
                const OCINumber* m, sb2 m_ind, Centre& c)
{
    if (JXS_get_real(ctx, x, 8, &c.point.x)) return raise_conversion(ctx, "center_x");
    if (JXS_get_real(ctx, y, 8, &c.point.y)) return raise_conversion(ctx, "center_y");
    c.has_z = z_ind != -1;
    c.has_m = m_ind != -1;
    // The flag is tested before the conversion, so a NULL z is never handed to JXS_get_real. The
    // same holds for m below.
    if (c.has_z && JXS_get_real(ctx, z, 8, &c.point.z)) return raise_conversion(ctx, "center_z");
    if (c.has_m && JXS_get_real(ctx, m, 8, &c.point.m)) return raise_conversion(ctx, "center_m");
    return 0;
}

// A measure check: the value passes or its error is raised.
struct Check {
    bool ok;
    int number;
    const char* text;
};

// The order of the list decides which error is raised when several measures are bad. The
// conditions are all computed while the list is built, before the first is tested, so none may
// rely on an earlier one having passed.
int first_failed(ExtProcInfo* ctx, std::initializer_list<Check> checks)
{
    for (const Check& c : checks)
        if (!c.ok) return raise_text(ctx, c.number, c.text);
    return 0;
}

enum class Kind { Wedge, Circle, Ellipse };

// The letters change meaning with the kind: c is the outer radius of a wedge but the angle of an
// ellipse. The reading entry, check_measures and the generator call in generate must agree on
// them.
struct Measures {
    double a = 0, b = 0, c = 0, d = 0;  // wedge: start, end, outer, inner; circle: radius; ellipse: major, minor, angle
    int32_t numpts = 0;
};

int check_measures(ExtProcInfo* ctx, Kind kind, const Measures& v)
{
    // This limit applies to all three kinds and comes before their own checks: 8 raises 20828, 9
    // goes on.
    if (v.numpts < 9) return raise_text(ctx, 20828, "Numpts must be greater than 9. ");
    switch (kind) {
    case Kind::Wedge:
        // No order is asked of the two angles, so a start of 350 with an end of 10 passes. An
        // inner radius of 0 passes too, while an angle of 360 is refused. Because each condition
        // states what is accepted, a NaN fails it.
        return first_failed(
            ctx, {{v.a >= 0 && v.a < 360, 20829, "StartAngle must be greater than 0.0 and less than 360 degrees. "},
                  {v.b >= 0 && v.b < 360, 20829, "EndAngle must be greater than 0.0 and less than 360 degrees. "},
                  {v.c > 0, 20831, "OuterRadius must be greater than 0.0. "},
                  {v.d >= 0, 20831, "InnerRadius must be greater than or equal to 0.0. "},
                  {v.d <= v.c, 20831, "OuterRadius must be greater than InnerRadius. "}});
    case Kind::Circle: return first_failed(ctx, {{v.a > 0, 20831, "Radius must be greater than 0.0. "}});
    case Kind::Ellipse:
        // The axes must come in order: 5 and 3 pass, as do 5 and 5, but 3 and 5 raise 20830 from
        // the last check.
        return first_failed(
            ctx, {{v.c >= 0 && v.c < 360, 20829, "Angle must be greater than 0.0 and less than 360 degrees. "},
                  {v.a > 0 && v.b > 0, 20830, "SemiMajorAxis and SemiMinorAxis must be greater than 0.0. "},
                  {v.b <= v.a, 20830, "SemiMajorAxis must be greater than SemiMinorAxis. "}});
    }
    return 0;
}

// The common body of the generators, after the measures are read.
int generate(ExtProcInfo* ctx, Kind kind, const Centre& c, const Measures& v, const SpatialRefArgs& sp,
             const JxsGeometryOut& o)
{
    SgCoordRef own_cr;
    // Wedge and ellipse use the local object; for a circle SgCoordRefCreate points cr at one of
    // its own, which must be freed separately at the end.
    SgCoordRef* cr = &own_cr;
    if (kind == Kind::Circle && SgCoordRefCreate(&cr)) return raise_text(ctx, 20002, "Error allocating coordref1");
    comp_feature f;
    // Zeroing must come before KivActivateShape and the assignments below, which it would
    // otherwise wipe out. It also leaves parametric null until something sets it.
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    // The shape holds the same pointer that KivMakeSpatialRef fills next, so it sees the finished
    // reference without another assignment.
    f.feature_shape.coordref = cr;
    f.feature_shape.entity = SG_ENTITY_AREA;
    if (KivMakeSpatialRef(sp.text, cr, sp.falsex, sp.falsey, sp.xyunits, sp.falsez, sp.zunits, sp.falsem,
                          sp.munits)) {
        JXS_coordref_delete_systems(cr);
        return raise_text(ctx, 20002, "Error converting Spatial Reference.");
    }
    // The measures are checked after the spatial reference is built, so a call with both a bad
    // reference and a bad radius reports 20002, not 20831.
    if (int rc = check_measures(ctx, kind, v)) return rc;
    SgShape* s = &f.feature_shape;
    int st = 0;
    // Each case sets a format with exactly one %d, which receives st when the error is raised. A
    // new kind has to keep to that.
    const char* failure = nullptr;
    switch (kind) {
    case Kind::Wedge:
        st = SgShapeGenerateWedgeZM(v.numpts, c.has_z, c.has_m, s, v.a, v.b, v.c, v.d, c.point);
        failure = "Error generating wedge (SgShapeGenerateWedge) (%d)";
        break;
    case Kind::Circle:
        st = SgShapeGenerateCircleZM(v.numpts, c.has_z, c.has_m, s, v.a, c.point);
        failure = "Error generating ellipse (SgShapeGenerateCircle) (%d)";
        break;
    case Kind::Ellipse:
        st = SgShapeGenerateEllipseZM(v.numpts, c.has_z, c.has_m, s, v.a, v.b, v.c, c.point);
        failure = "Error generating ellipse (SgShapeGenerateEllipse) (%d)";
        break;
    }
    if (st) {
        JXS_coordref_delete_systems(cr);
        return JXS_raise_application_error(ctx, 20022, failure, st);
    }
    // The error is already raised and f and cr are already released at this point; releasing them
    // again would free them twice.
    if (write_result(ctx, f, cr, o, false)) return -1;
    release(f, cr);
    // This applies to the circle alone, as the other kinds point cr at own_cr, which is on the
    // stack. It follows release, which still needs cr to drop its systems.
    if (kind == Kind::Circle) SgCoordRefFree(cr);
    return JXS_OciTerminate(ctx);
}

// Opening shared by the generators: set-up, the srid test, the centre.
ExtProcInfo* open_generator(OCIExtProcContext* with_context, const OCINumber* srid, int* rc)
{
    // A null return has two meanings, told apart by rc: without a context nothing is raised and rc
    // is 0, while a null srid gives the result of raising 20009. The entries return rc in both
    // cases.
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    *rc = 0;
    if (!ctx) return nullptr;
    if (!srid) {
        *rc = raise_text(ctx, 20009, "Invalid SRID for primary shape.");
        return nullptr;
    }
    return ctx;
}

}  // namespace mv_construction

using namespace mv_construction;

extern "C" {

int Verify(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts_arg, const OCINumber* entity_arg,
           OCILobLocator* points, sb2 points_ind, JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    // The points have been read by now, so a failure to read the BLOB is reported ahead of a null
    // srid.
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    int32_t numpts = 0, entity = 0;
    if (JXS_get_int(ctx, numpts_arg, &numpts)) return raise_conversion(ctx, "numpts1");
    if (JXS_get_int(ctx, entity_arg, &entity)) return raise_conversion(ctx, "s1_entity");
    // The record keeps a pointer to this local, so the two must be used and released within the
    // same call.
    SgCoordRef cr;
    comp_feature f;
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    f.feature_shape.coordref = &cr;
    f.feature_shape.entity = static_cast<int16_t>(entity);
    if (KivMakeSpatialRef(sp.text, &cr, sp.falsex, sp.falsey, sp.xyunits, sp.falsez, sp.zunits, sp.falsem,
                          sp.munits)) {
        JXS_coordref_delete_systems(&cr);
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    }
    // The entity is already set in the record when the points are decoded. A failure here may
    // leave the record partly built, so it is released before raising.
    if (KivMakeShapeFromArgs(ctx, numpts, bytes, length, 1, 1, 0, &f)) {
        release(f, &cr);
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
    }
    SgShape* s = &f.feature_shape;
    int st = SgsShapeVerify(s);
    // Only the simple line kinds get a second try: 4 becomes 2, and 260 (256 + 4) becomes 258 (256
    // + 2), which keeps the multipart bit. Any other kind fails on its first status.
    if (st && (s->entity == 4 || s->entity == 260)) {  // not simple: verified as a line
        s->entity = s->entity == 4 ? 2 : 258;
        st = SgsShapeVerify(s);
    }
    if (st) {
        *o_numpts_ind = -1;
        release(f, &cr);
        return raise_text(ctx, 20802, "Error verifying shape.");
    }
    const JxsGeometryOut o = JXS_RESULT_OUT;
    // The record passed on carries the entity as it stands after verification, so a line that was
    // not simple is written with its changed kind.
    if (write_result(ctx, f, &cr, o, true)) return -1;
    release(f, &cr);
    return JXS_OciTerminate(ctx);
    });
}

// Each argument is converted in turn and the first that fails is reported under its own name.
// Ranges are not looked at here: generate checks them once everything has been converted.
int generate_wedge(OCIExtProcContext* with_context, const OCINumber* cx, const OCINumber* cy, const OCINumber* cz,
                   sb2 cz_ind, const OCINumber* cm, sb2 cm_ind, const OCINumber* start, const OCINumber* end,
                   const OCINumber* outer, const OCINumber* inner, const OCINumber* numpts, JXS_SPREF_PARAMS,
                   JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
    int rc = 0;
    ExtProcInfo* ctx = open_generator(with_context, srid, &rc);
    if (!ctx) return rc;
    Centre c;
    Measures v;
    // read_centre has raised the error naming the coordinate, so there is nothing to add before
    // returning.
    if (read_centre(ctx, cx, cy, cz, cz_ind, cm, cm_ind, c)) return -1;
    if (JXS_get_real(ctx, start, 8, &v.a)) return raise_conversion(ctx, "StartAngle");
    if (JXS_get_real(ctx, end, 8, &v.b)) return raise_conversion(ctx, "EndAngle");
    if (JXS_get_real(ctx, outer, 8, &v.c)) return raise_conversion(ctx, "OuterRadius");
    if (JXS_get_real(ctx, inner, 8, &v.d)) return raise_conversion(ctx, "InnerRadius");
    if (JXS_get_int(ctx, numpts, &v.numpts)) return raise_conversion(ctx, "NumPts");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp)) return raise_text(ctx, 20002, "Error converting Spatial Reference.");
    return generate(ctx, Kind::Wedge, c, v, sp, JXS_RESULT_OUT);
    });
}

// Of the four measures only a is filled, with the radius; the rest stay 0 and the circle branches
// of check_measures and generate do not read them.
int generate_circle(OCIExtProcContext* with_context, const OCINumber* cx, const OCINumber* cy, const OCINumber* cz,
                    sb2 cz_ind, const OCINumber* cm, sb2 cm_ind, const OCINumber* radius, const OCINumber* numpts,
                    JXS_SPREF_PARAMS, JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
    int rc = 0;
    ExtProcInfo* ctx = open_generator(with_context, srid, &rc);
    if (!ctx) return rc;
    Centre c;
    Measures v;
    if (read_centre(ctx, cx, cy, cz, cz_ind, cm, cm_ind, c)) return -1;
    if (JXS_get_real(ctx, radius, 8, &v.a)) return raise_conversion(ctx, "radius");
    if (JXS_get_int(ctx, numpts, &v.numpts)) return raise_conversion(ctx, "s1_entity");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp)) return raise_text(ctx, 20002, "Error converting Spatial Reference.");
    return generate(ctx, Kind::Circle, c, v, sp, JXS_RESULT_OUT);
    });
}

// The major axis goes to a, the minor to b and the angle to c, the order in which generate hands
// them to SgShapeGenerateEllipseZM. Swapping the axes would make check_measures refuse an ordinary
// ellipse.
int generate_ellipse(OCIExtProcContext* with_context, const OCINumber* cx, const OCINumber* cy, const OCINumber* cz,
                     sb2 cz_ind, const OCINumber* cm, sb2 cm_ind, const OCINumber* major, const OCINumber* minor,
                     const OCINumber* angle, const OCINumber* numpts, JXS_SPREF_PARAMS, JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
    int rc = 0;
    ExtProcInfo* ctx = open_generator(with_context, srid, &rc);
    if (!ctx) return rc;
    Centre c;
    Measures v;
    if (read_centre(ctx, cx, cy, cz, cz_ind, cm, cm_ind, c)) return -1;
    if (JXS_get_real(ctx, major, 8, &v.a)) return raise_conversion(ctx, "center_y");
    if (JXS_get_real(ctx, minor, 8, &v.b)) return raise_conversion(ctx, "center_y");
    if (JXS_get_real(ctx, angle, 8, &v.c)) return raise_conversion(ctx, "angle");
    if (JXS_get_int(ctx, numpts, &v.numpts)) return raise_conversion(ctx, "s1_entity");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp)) return raise_text(ctx, 20002, "Error converting Spatial Reference.");
    return generate(ctx, Kind::Ellipse, c, v, sp, JXS_RESULT_OUT);
    });
}

}  // extern "C"
