#!/usr/bin/env python3
"""Writes the shooter level scenes: Level_81 (space shooter: two waves and a boss) and Level_82 (gallery shooter:
five targets on looping paths)."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
ART = "art/levels/shooter/"


class Scene:
    def __init__(self):
        self.objs = []
        self.next = 1

    def add(self, name, components, parent=None, pos=None, active=True, tag=None, scale=None):
        oid = self.next
        self.next += 1
        o = {"id": oid, "name": name, "components": components}
        if parent:
            o["parent"] = parent
        t = {}
        if pos is not None:
            t["position"] = list(pos)
        if scale is not None:
            t["scale"] = list(scale)
        if t:
            o["transform"] = t
        if not active:
            o["active"] = False
        if tag:
            o["tag"] = tag
        self.objs.append(o)
        return oid


def sprite(path, order, **extra):
    f = {"sprite": ART + path, "sortingOrder": order}
    f.update(extra)
    return {"type": "SpriteRenderer", "fields": f}


def body(kind="Dynamic"):
    return {"type": "Rigidbody2D", "fields": {"bodyType": kind, "gravityScale": 0}}


def text(s, name, parent, y, size, content, fs):
    return s.add(name, [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                             "anchoredPosition": [0, y], "sizeDelta": size}},
        {"type": "Text", "fields": {"text": content, "fontSize": fs, "color": "#FFFFFF", "alignment": "MiddleCenter",
                                    "raycastTarget": False, "bold": True, "outline": True,
                                    "outlineColor": "#2A1E3C", "outlineWidth": 4}}], parent=parent)


def burst(colour, count=24, speed=(2.5, 5.0), size=(0.15, 0.32), life=(0.35, 0.6)):
    return {"type": "ParticleSystem", "fields": {
        "duration": 0.4, "loop": False, "playOnAwake": False, "startLifetime": list(life),
        "startSpeed": list(speed), "startSize": list(size), "startColor": colour, "spreadAngle": 360,
        "rateOverTime": 0, "bursts": [{"time": 0, "count": count}], "sortingOrder": 30,
        "colorOverLifetime": [{"time": 0, "color": "#ffffff"}, {"time": 1, "color": "#ffffff00"}]}}


def common(s, title, bg, bgColour, scroll=None):
    cam = s.add("Main Camera", [
        {"type": "Camera", "fields": {"orthographicSize": 9.6, "backgroundColor": bgColour}},
        {"type": "CameraShake", "fields": {"shakeDuration": 0.4, "shakeMagnitude": 0.25}}],
        pos=(0, 0, -10), tag="MainCamera")
    root = s.add("LevelRoot", [{"type": "LevelSetup", "fields": {}}])
    bgc = [sprite(bg, -10)]
    if scroll:
        bgc.append({"type": "SpriteScroller", "fields": {"moveSpeed": scroll}})
    s.add("Background", bgc, parent=root)
    loader = s.add("LevelLoader", [{"type": "LevelLoader", "fields": {"dontShowCollapBanner": False}}])
    canvas = s.add("LevelCanvas", [
        {"type": "RectTransform", "fields": {}},
        {"type": "Canvas", "fields": {"sortingOrder": 0}},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                            "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}}],
        parent=root)
    s.objs[-1]["layer"] = "UI"
    tid = text(s, "Title", canvas, -330, [1000, 110], title, 62)
    s.objs[-1]["layer"] = "UI"
    return cam, root, loader, canvas


def pool(s, root, template, size):
    return s.add("BulletPool", [{"type": "ObjectPool", "fields": {"objectToPool": template, "amountToPool": size}}],
                 parent=root)


def level_81():
    s = Scene()
    cam, root, loader, canvas = common(s, "Hold the ship, beat the boss!", "space_bg.svg", "#1B1F4B", [0, 0.04])
    bullet = s.add("PlayerBullet", [sprite("bullet_player.svg", 8),
                                    {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.44], "isTrigger": True}},
                                    body()], parent=root, pos=(0, -30, 0), active=False, tag="PlayerBullet")
    pool(s, root, bullet, 24)
    explosion = s.add("Explosion", [burst("#FFB347")], parent=root, pos=(0, -30, 0), active=False)
    spark = s.add("Spark", [burst("#FFF3A0", count=8, speed=(1.5, 3.0), size=(0.08, 0.16), life=(0.2, 0.35))],
                  parent=root, pos=(0, -30, 0), active=False)
    enemyBullet = s.add("EnemyBullet", [sprite("bullet_enemy.svg", 9),
                                        {"type": "CircleCollider2D", "fields": {"radius": 0.15, "isTrigger": True}},
                                        body()], parent=root, pos=(0, 30, 0), active=False, tag="EnemyBullet")
    ship = s.add("PlayerShip", [sprite("ship.svg", 10),
                                {"type": "CircleCollider2D", "fields": {"radius": 0.55, "isTrigger": True}},
                                body(), None], parent=root, pos=(0, -5, 0), tag="Player")
    muzzle = s.add("Muzzle", [], parent=ship, pos=(0, 0.75, 0))
    s.objs[ship - 1]["components"][3] = {"type": "PlayerShip", "fields": {
        "paddingTop": -1.2, "paddingBottom": -7.2, "shipRadius": 0.55, "baseFiringRate": 0.18,
        "projectileSpeed": 12, "projectileLifetime": 2.0, "hitEffect": explosion, "bulletPos": muzzle}}
    drone = s.add("Drone", [sprite("drone.svg", 6),
                            {"type": "BoxCollider2D", "fields": {"size": [1.0, 0.7], "isTrigger": True}},
                            {"type": "Shooter", "fields": {"bullet": enemyBullet, "projectileSpeed": 4.5,
                                                           "repeatTimeShoot": 2.2, "amountBulletToDie": 2,
                                                           "direction": 1, "hitEffect": spark}},
                            {"type": "Pathfinder", "fields": {}}], parent=root, pos=(0, 30, 0), active=False,
                  tag="Enemy", scale=(1.35, 1.35, 1))
    paths = [
        [(-6.6, 8.0), (-3.2, 5.2), (3.2, 5.2), (3.6, 2.4), (-3.6, 2.4), (-6.8, 3.6)],
        [(6.6, 8.0), (3.2, 4.4), (-3.2, 4.4), (-3.6, 1.6), (3.6, 1.6), (6.8, 2.8)],
    ]
    waves = []
    for i, pts in enumerate(paths):
        pid = s.add("Path%d" % (i + 1), [], parent=root)
        for k, (x, y) in enumerate(pts):
            s.add("Waypoint%d" % k, [], parent=pid, pos=(x, y, 0))
        waves.append(s.add("Wave%d" % (i + 1), [{"type": "WaveConfigSO", "fields": {
            "enemyPrefabs": [drone] * (4 + i), "pathPrefab": pid, "moveSpeed": 2.4 + 0.4 * i,
            "timeBetweenEnemySpawns": 0.9, "spawnTimeVariance": 0.15, "minimumSpawnTime": 0.6}}], parent=root))
    boss = s.add("Boss", [sprite("boss.svg", 7),
                          {"type": "BoxCollider2D", "fields": {"size": [2.7, 1.4], "isTrigger": True}},
                          None], parent=root, pos=(0, 3.9, 0), active=False, tag="Enemy")
    bossMuzzle = s.add("BossMuzzle", [], parent=boss, pos=(0, -0.8, 0))
    s.objs[boss - 1]["components"][2] = {"type": "Shooter", "fields": {
        "bullet": enemyBullet, "projectileSpeed": 5.5, "repeatTimeShoot": 1.0, "amountBulletToDie": 24,
        "direction": -1, "isBoss": True, "bulletPos": bossMuzzle, "hitEffect": spark,
        "actionCompleted": [{"target": loader, "type": "LevelLoader", "method": "ShowWinDelay"}]}}
    s.add("EnemySpawner", [{"type": "EnemySpawner", "fields": {
        "waveConfigs": waves, "timeBetweenWaves": 2.5, "amountWaves": 2,
        "actionCompleted": [{"target": boss, "method": "SetActive", "arg": True}]}}], parent=root)
    return s


def level_82():
    s = Scene()
    cam, root, loader, canvas = common(s, "Pop every fish!", "pond_bg.svg", "#2F8FC2")
    bubble = s.add("Bubble", [sprite("bubble.svg", 8),
                              {"type": "CircleCollider2D", "fields": {"radius": 0.18, "isTrigger": True}},
                              body()], parent=root, pos=(0, -30, 0), active=False, tag="PlayerBullet")
    pool(s, root, bubble, 20)
    gun = s.add("Gun", [sprite("gun.svg", 10), None], parent=root, pos=(0, -6.3, 0))
    muzzle = s.add("Muzzle", [], parent=gun, pos=(0, 0.7, 0))
    lanes = [  # start point, loop corners, speed
        ((-3.5, 5.4), [(3.5, 5.4), (3.5, 4.6), (-3.5, 4.6)], 3.8),
        ((3.8, 3.4), [(-3.8, 3.4), (-3.8, 2.6), (3.8, 2.6)], 4.2),
        ((-2.5, 1.4), [(2.5, 1.4), (4.0, 0.2), (-4.0, 0.2)], 4.6),
        ((4.0, -1.2), [(0.0, -2.0), (-4.0, -1.2), (0.0, -0.4)], 4.0),
        ((0.0, 6.4), [(3.8, 6.0), (0.0, 5.6), (-3.8, 6.0)], 5.0),
    ]
    fish = []
    lanes = [((sx, sy - 0.6), [(x, y - 0.6) for x, y in cs], v) for (sx, sy), cs, v in lanes]  # below the title
    for i, (start, corners, speed) in enumerate(lanes):
        pid = s.add("FishPath%d" % (i + 1), [], parent=root)
        pts = []
        for k, (x, y) in enumerate(corners + [start]):
            pts.append(s.add("Point%d" % k, [], parent=pid, pos=(x, y, 0)))
        fid = s.add("Fish%d" % (i + 1), [sprite("fish_%d.svg" % (i + 1), 6),
                                         {"type": "BoxCollider2D", "fields": {"size": [1.3, 0.85], "isTrigger": True}},
                                         {"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic",
                                                                            "gravityScale": 1.5}},
                                         None], parent=root, pos=(start[0], start[1], 0), tag="Enemy")
        fx = s.add("Splash", [burst("#E8FBFF", count=16, speed=(1.5, 3.5))], parent=fid)
        s.objs[fid - 1]["components"][3] = {"type": "RabbitFish", "fields": {
            "Path": pts, "duration": speed, "fxHit": fx,
            "actionCompleted": [{"target": gun, "type": "RabbitShoot", "method": "CheckWin"}]}}
        fish.append(fid)
    s.objs[gun - 1]["components"][1] = {"type": "RabbitShoot", "fields": {
        "ListRabbitFish": fish, "bulletPos": muzzle, "shipRadius": 0.7, "projectileSpeed": 11,
        "projectileLifetime": 1.8, "baseFiringRate": 0.32,
        "actionCompleted": [{"target": loader, "type": "LevelLoader", "method": "ShowWinDelay"}]}}
    return s


for n, make in ((81, level_81), (82, level_82)):
    s = make()
    kind = "space shooter" if n == 81 else "gallery shooter"
    with open(os.path.join(ROOT, "assets", "scenes", "Level_%d.json" % n), "w") as f:
        json.dump({"_comment": "Shooter: %s. Written by src/levels/shooter/tools/make_levels.py." % kind,
                   "objects": s.objs}, f, indent=1)
        f.write("\n")
