// Joints: their Box2D definitions and the settings applied while they run.
#include "engine/physics/joint2d.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"

namespace engine {

using physics_internal::FromB2;
using physics_internal::Pose;
using physics_internal::ToB2;
using physics_internal::World;

namespace {

float Finite(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }

// Where a body stands for a joint made now: at its transform's pose (a body led by its transform reaches it
// during the coming step), or the body's own pose for the world's anchor.
Pose PoseOfBody(b2Body* b) {
    if (auto* rec = World::RecordOf(b); rec && rec->transform())
        return physics_internal::PoseOf(rec->transform(), b->GetAngle());
    return Pose{b->GetPosition(), b->GetAngle()};
}

b2Vec2 LocalPoint(const Pose& pose, Vec2 world) {
    b2Rot r(pose.angle);
    return b2MulT(r, ToB2(world) - pose.p);
}

b2Vec2 LocalVector(const Pose& pose, Vec2 world) { return b2MulT(b2Rot(pose.angle), ToB2(world)); }

float InvDt() { return Time::fixedDeltaTime > 0 ? 1.0f / Time::fixedDeltaTime : 50.0f; }

float NonNegative(float v, float fallback = 0) { return std::max(0.0f, Finite(v, fallback)); }

// A rod or spring length Box2D accepts.
float RodLength(float distance) { return std::max(b2_linearSlop, Finite(distance, 1.0f)); }

struct BodyPoses {
    Pose a, b;
};

// Fills what every anchored definition shares: the bodies, the anchors wa and wb (world points) in each body's
// frame, and the collision switch. The poses are handed back for the settings that are relative to them.
template <class Def>
BodyPoses TieAnchors(Def& d, b2Body* a, b2Body* b, Vec2 wa, Vec2 wb, bool collide) {
    BodyPoses poses{PoseOfBody(a), PoseOfBody(b)};
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = LocalPoint(poses.a, wa);
    d.localAnchorB = LocalPoint(poses.b, wb);
    d.collideConnected = collide;
    return poses;
}

// Makes the joint and applies its live settings at once, so its first step already runs with them.
b2Joint* CreateLive(Joint2D& joint, b2World& world, const b2JointDef& d) {
    b2Joint* j = world.CreateJoint(&d);
    joint.joint_ = j;
    joint.ApplyLive();
    return j;
}

template <class J>
void ApplyMotor(J* j, bool use, const JointMotor2D& motor) {
    j->EnableMotor(use);
    j->SetMotorSpeed(Finite(motor.motorSpeed) * kDeg2Rad);
    j->SetMaxMotorTorque(NonNegative(motor.maxMotorTorque));
}

// A linear spring of `frequency` oscillations per second between the joint's bodies.
template <class J>
void ApplyLinearSpring(J* j, float frequency, float dampingRatio) {
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, frequency, dampingRatio, j->GetBodyA(), j->GetBodyB());
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
}

// Box2D keeps min <= length <= max at every call: open the range first.
void SetLengths(b2DistanceJoint* dj, float length, float minLength, float maxLength) {
    dj->SetMaxLength(b2_maxFloat);
    dj->SetLength(length);
    dj->SetMinLength(minLength);
    dj->SetMaxLength(maxLength);
}

void WakeBoth(b2Joint* j) {
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}

}  // namespace

// ---- base ----

Joint2D::~Joint2D() {
    if (registered_) World::Get().UnregisterJoint(this);
}

void Joint2D::OnEnable() { World::Get().RegisterJoint(this); }
void Joint2D::OnDisable() { World::Get().UnregisterJoint(this); }
void Joint2D::OnDestroy() { World::Get().UnregisterJoint(this); }

Rigidbody2D* Joint2D::attachedRigidbody() const { return GetComponent<Rigidbody2D>(); }

Vec2 Joint2D::reactionForce() const { return joint_ ? FromB2(joint_->GetReactionForce(InvDt())) : Vec2{}; }

float Joint2D::reactionTorque() const { return joint_ ? joint_->GetReactionTorque(InvDt()) : 0.0f; }

void Joint2D::AppendSignature(std::vector<float>& out) const { out.push_back(enableCollision ? 1.0f : 0.0f); }

void AnchoredJoint2D::AppendSignature(std::vector<float>& out) const {
    Joint2D::AppendSignature(out);
    out.insert(out.end(),
               {anchor.x, anchor.y, connectedAnchor.x, connectedAnchor.y, autoConfigureConnectedAnchor ? 1.0f : 0.0f});
}

void AnchoredJoint2D::WorldAnchors(Vec2& a, Vec2& b) {
    a = Vec2(transform()->TransformPoint(Vec3(anchor)));
    Rigidbody2D* other = connectedBody.get();
    if (autoConfigureConnectedAnchor)
        connectedAnchor = other ? Vec2(other->transform()->InverseTransformPoint(Vec3(a))) : a;
    b = other ? Vec2(other->transform()->TransformPoint(Vec3(connectedAnchor))) : connectedAnchor;
}

// ---- hinge ----

void HingeJoint2D::AppendSignature(std::vector<float>& out) const { AnchoredJoint2D::AppendSignature(out); }

b2Joint* HingeJoint2D::Create(b2World& world, b2Body* a, b2Body* b) {
    Vec2 wa, wb;
    WorldAnchors(wa, wb);
    b2RevoluteJointDef d;
    BodyPoses poses = TieAnchors(d, a, b, wa, wb, enableCollision);
    d.referenceAngle = poses.b.angle - poses.a.angle;
    return CreateLive(*this, world, d);
}

void HingeJoint2D::ApplyLive() {
    auto* r = static_cast<b2RevoluteJoint*>(joint_);
    if (!r) return;
    ApplyMotor(r, useMotor, motor);
    float lo = Finite(limits.min) * kDeg2Rad, hi = Finite(limits.max) * kDeg2Rad;
    if (lo > hi) std::swap(lo, hi);
    if (r->GetLowerLimit() != lo || r->GetUpperLimit() != hi) r->SetLimits(lo, hi);
    r->EnableLimit(useLimits);
}

float HingeJoint2D::jointAngle() const {
    return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle() * kRad2Deg : 0.0f;
}

float HingeJoint2D::jointSpeed() const {
    return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetJointSpeed() * kRad2Deg : 0.0f;
}

float HingeJoint2D::GetMotorTorque() const {
    return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetMotorTorque(InvDt()) : 0.0f;
}

// ---- wheel ----

void WheelJoint2D::AppendSignature(std::vector<float>& out) const {
    AnchoredJoint2D::AppendSignature(out);
    out.push_back(suspension.angle);
}

b2Joint* WheelJoint2D::Create(b2World& world, b2Body* a, b2Body* b) {
    Vec2 wa, wb;
    WorldAnchors(wa, wb);
    float axisAngle = Finite(suspension.angle, 90.0f) * kDeg2Rad;
    b2WheelJointDef d;
    BodyPoses poses = TieAnchors(d, a, b, wa, wb, enableCollision);
    d.localAxisA = LocalVector(poses.a, {std::cos(axisAngle), std::sin(axisAngle)});
    return CreateLive(*this, world, d);
}

void WheelJoint2D::ApplyLive() {
    auto* w = static_cast<b2WheelJoint*>(joint_);
    if (!w) return;
    ApplyMotor(w, useMotor, motor);
    float frequency = Finite(suspension.frequency);
    if (frequency > 0) {
        ApplyLinearSpring(w, frequency, NonNegative(suspension.dampingRatio));
        w->EnableLimit(false);
    } else {
        // No spring: the axle holds the wheel where it is.
        w->SetStiffness(0);
        w->SetDamping(0);
        if (!w->IsLimitEnabled()) {
            w->SetLimits(w->GetJointTranslation(), w->GetJointTranslation());
            w->EnableLimit(true);
        }
    }
}

float WheelJoint2D::jointTranslation() const {
    return joint_ ? static_cast<b2WheelJoint*>(joint_)->GetJointTranslation() : 0.0f;
}

float WheelJoint2D::jointLinearSpeed() const {
    return joint_ ? static_cast<b2WheelJoint*>(joint_)->GetJointLinearSpeed() : 0.0f;
}

float WheelJoint2D::jointSpeed() const {
    return joint_ ? static_cast<b2WheelJoint*>(joint_)->GetJointAngularSpeed() * kRad2Deg : 0.0f;
}

float WheelJoint2D::GetMotorTorque() const {
    return joint_ ? static_cast<b2WheelJoint*>(joint_)->GetMotorTorque(InvDt()) : 0.0f;
}

// ---- distance ----

void DistanceJoint2D::AppendSignature(std::vector<float>& out) const {
    AnchoredJoint2D::AppendSignature(out);
    out.push_back(autoConfigureDistance ? 1.0f : 0.0f);
}

b2Joint* DistanceJoint2D::Create(b2World& world, b2Body* a, b2Body* b) {
    Vec2 wa, wb;
    WorldAnchors(wa, wb);
    if (autoConfigureDistance) distance = (wb - wa).Length();
    b2DistanceJointDef d;
    TieAnchors(d, a, b, wa, wb, enableCollision);
    d.length = RodLength(distance);
    d.minLength = d.length;
    d.maxLength = d.length;
    return CreateLive(*this, world, d);
}

void DistanceJoint2D::ApplyLive() {
    auto* dj = static_cast<b2DistanceJoint*>(joint_);
    if (!dj) return;
    float length = RodLength(distance);
    float minLength = maxDistanceOnly ? b2_linearSlop : length;
    if (dj->GetLength() == length && dj->GetMaxLength() == length && dj->GetMinLength() == minLength) return;
    SetLengths(dj, length, minLength, length);
    WakeBoth(dj);
}

// ---- spring ----

void SpringJoint2D::AppendSignature(std::vector<float>& out) const {
    AnchoredJoint2D::AppendSignature(out);
    out.push_back(autoConfigureDistance ? 1.0f : 0.0f);
}

b2Joint* SpringJoint2D::Create(b2World& world, b2Body* a, b2Body* b) {
    Vec2 wa, wb;
    WorldAnchors(wa, wb);
    if (autoConfigureDistance) distance = (wb - wa).Length();
    b2DistanceJointDef d;
    TieAnchors(d, a, b, wa, wb, enableCollision);
    d.length = RodLength(distance);
    return CreateLive(*this, world, d);
}

void SpringJoint2D::ApplyLive() {
    auto* dj = static_cast<b2DistanceJoint*>(joint_);
    if (!dj) return;
    float length = RodLength(distance);
    float f = Finite(frequency);
    if (dj->GetLength() != length) WakeBoth(dj);
    if (f > 0) {
        // Free to stretch either way: the spring alone pulls towards the length.
        SetLengths(dj, length, 0, b2_maxFloat);
        ApplyLinearSpring(dj, f, NonNegative(dampingRatio));
    } else {
        dj->SetStiffness(0);
        dj->SetDamping(0);
        SetLengths(dj, length, length, length);
    }
}

// ---- fixed ----

void FixedJoint2D::AppendSignature(std::vector<float>& out) const {
    AnchoredJoint2D::AppendSignature(out);
    out.insert(out.end(), {frequency, dampingRatio});
}

b2Joint* FixedJoint2D::Create(b2World& world, b2Body* a, b2Body* b) {
    Vec2 wa, wb;
    WorldAnchors(wa, wb);
    b2WeldJointDef d;
    BodyPoses poses = TieAnchors(d, a, b, wa, wb, enableCollision);
    d.referenceAngle = poses.b.angle - poses.a.angle;
    float f = Finite(frequency);
    if (f > 0) b2AngularStiffness(d.stiffness, d.damping, f, NonNegative(dampingRatio), a, b);
    return world.CreateJoint(&d);
}

// ---- target ----

void TargetJoint2D::AppendSignature(std::vector<float>& out) const {
    Joint2D::AppendSignature(out);
    out.insert(out.end(), {anchor.x, anchor.y});
}

b2Joint* TargetJoint2D::Create(b2World& world, b2Body* a, b2Body*) {
    b2Body* b = World::Get().anchorBody();
    // Box2D grabs the body where the target is when the joint is made: make it at the anchor, then aim.
    Vec2 grab = Vec2(transform()->TransformPoint(Vec3(anchor)));
    if (autoConfigureTarget) {
        target = grab;
        autoConfigureTarget = false;
    }
    b2MouseJointDef d;
    d.bodyA = b;
    d.bodyB = a;
    d.target = ToB2(grab);
    d.maxForce = NonNegative(maxForce);
    b2LinearStiffness(d.stiffness, d.damping, NonNegative(frequency, 5.0f), NonNegative(dampingRatio, 1.0f), b, a);
    d.collideConnected = true;
    return CreateLive(*this, world, d);
}

void TargetJoint2D::ApplyLive() {
    auto* m = static_cast<b2MouseJoint*>(joint_);
    if (!m) return;
    if (std::isfinite(target.x) && std::isfinite(target.y)) m->SetTarget(ToB2(target));
    m->SetMaxForce(NonNegative(maxForce));
    ApplyLinearSpring(m, NonNegative(frequency, 5.0f), NonNegative(dampingRatio, 1.0f));
}

}  // namespace engine
