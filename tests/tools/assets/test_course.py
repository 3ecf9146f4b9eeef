#!/usr/bin/python3
"""Course files: each course folder built from one file, and the checker's errors."""

import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CONTENT = os.path.join(ROOT, "content")
sys.path.insert(0, os.path.join(ROOT, "tools", "assets"))

import build  # noqa: E402
import course  # noqa: E402


def course_jobs(name):
    jobs, _, errors = build.collect(CONTENT)
    return {j.out: j for j in jobs if j.out.startswith(name + "/")}, errors


class CourseFolderFromOneFile(unittest.TestCase):
    """game9_1/ comes from content/courses/game9_1.yaml alone, and its data files say what the
    course file says, in the numbering the game reads (course index 1: files and keys with 2)."""

    @classmethod
    def setUpClass(cls):
        cls.jobs, cls.errors = course_jobs("game9_1")
        cls.c = course.load(os.path.join(CONTENT, "courses", "game9_1.yaml"), "game9_1.yaml").value

    def data(self, out):
        return self.jobs["game9_1/" + out].entry["json"]

    def said(self, out):
        return self.jobs["game9_1/" + out].entry["text"]

    def test_every_file_of_the_folder_comes_from_the_course_file(self):
        self.assertEqual(self.errors, [])
        strays = [o for o, j in self.jobs.items() if not j.recipe.startswith("content/courses/game9_1.yaml:")]
        self.assertEqual(strays, [])
        folders = {o.split("/")[1] for j in self.jobs.values() for o in j.declared_outputs() if o.count("/") > 1}
        self.assertTrue({"01", "02", "03", "04", "05", "06", "07", "A", "B", "C", "D", "sound"} <= folders, folders)

    def test_story_pages_and_opening(self):
        c = self.c
        self.assertEqual(self.data("strings.json")["opText"], c["opening"]["text"])
        self.assertEqual(self.data("strings.json")["edText"], c["ending"])
        for p, page in enumerate(c["pages"], 1):
            rec = self.data(f"0{p}/data.json")
            self.assertEqual(rec["narr"]["text"], page["narration"])
            friends = [s["friend"] for s in page["stage"] if "friend" in s]
            self.assertEqual([d["name"] for d in rec["data"] if d["name"] in course.FRIENDS], friends)
            for f in friends:
                self.assertIn(f"game9_1/0{p}/{f}", self.jobs)
        # Shown with its quotes and line breaks, said in one breath with a pause before a quote.
        self.assertEqual(self.said("sound/story/narr2_3.mp3"),
                         "냐라가 카드를 보더니, 가방의 가야! 하고 외쳤어요. 다섯 친구는 다른 글자 카드를 찾으러 길을 떠났어요.")
        self.assertEqual(self.said("sound/story/halla.mp3"), c["friends"]["halla"])

    def test_mini_games_follow_the_words(self):
        c = self.c
        for p in (1, 2):
            words = c["game_a"]["plays"][p - 1]
            boxes = self.data("A/data.json")[f"2-A-{p}"]
            self.assertEqual(["".join(b["correct"] for b in w) for w in boxes], [w["word"] for w in words])
            self.assertEqual([self.said(f"A/2_a_{p}_{i}.mp3") for i in range(1, len(words) + 1)],
                             [w.get("say", w["word"]) for w in words])
        groups = [g["list"] for g in self.data("B/data.json")["data"]]
        plays = [[w["word"] for w in ws] for ws in c["game_b"]["plays"]]
        self.assertEqual(groups[2:4], plays)  # course index 1 plays groups 2 and 3
        offered = course.b_distractors(1, groups, 1)
        self.assertEqual(sorted(offered), sorted(c["game_b"]["distractors"] + plays[1]))
        for p in (1, 2):
            entries = self.data(f"C/{p}/data.json")["data"]
            for q, (e, ph) in enumerate(zip(entries, c["game_c"]["plays"][p - 1]), 1):
                self.assertEqual(e["str"], [ph["answer"]] + ph["wrong"])
                self.assertEqual(self.said(f"C/2_c_{p}_{q}.mp3"), ph["phrase"].replace("___", ph["answer"]))
                self.assertEqual(e["spine"]["name"], f"{p}/{ph['actor']['name']}")
        frames = self.jobs["game9_1/D/data_item"].entry["frames"]
        self.assertEqual([f["name"] for f in frames if f["name"].startswith("t_")],
                         [f"t_icon2_{i}.png" for i in range(1, 19)])
        self.assertEqual([self.said(f"D/icon2_{i}.mp3") for i in range(1, 19)], [w["word"] for w in c["game_d"]["words"]])

    def test_a_drawn_picture_shrinks_with_its_frame(self):
        pic = {"size": [112, 112], "layers": [{"type": "rect", "rect": [30, 40, 52, 62], "width": 3,
                                               "shadow": {"offset": [0, 4], "blur": 4}},
                                              {"type": "star", "points": 5, "center": [56, 56], "r": 10}]}
        small = course.frame("s.png", pic, 52)["layers"]
        self.assertEqual(small[0], {"type": "rect", "rect": [13.9, 18.6, 24.1, 28.8], "width": 1.4,
                                    "shadow": {"offset": [0.0, 1.9], "blur": 1.9}})
        self.assertEqual(small[1], {"type": "star", "points": 5, "center": [26.0, 26.0], "r": 4.6})
        self.assertEqual(course.frame("b.png", pic, 112)["layers"], pic["layers"])
        placed = course.fitted_layers({"size": [100, 50], "layers": [{"type": "fill", "color": "#fff"}]}, 84, (75, 60))
        self.assertEqual(placed, [{"type": "rect", "rect": [33.0, 39.0, 84.0, 42.0], "fill": "#fff"}])


if __name__ == "__main__":
    unittest.main(verbosity=2)
