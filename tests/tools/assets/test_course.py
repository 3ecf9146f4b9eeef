#!/usr/bin/python3
"""Course files: each course folder built from one file, and the checker's errors."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CONTENT = os.path.join(ROOT, "content")
sys.path.insert(0, os.path.join(ROOT, "tools", "assets"))

import build  # noqa: E402
import course  # noqa: E402
import coursecheck  # noqa: E402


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


class CheckerNamesTheLine(unittest.TestCase):
    """Broken course files, each made from game9_1's by one edit: the checker names the file, the
    line of the edit and the field, and says what is wrong."""

    CASES = [
        # (what is replaced, by what, the field, what the message says[, the text on the line it
        # names, when that is not the edit's])
        ("title: 다섯", "title: [다섯", None, "not valid YAML", "title_en:"),  # where the parser sees it
        ("title_en:", "tittle_en:", "tittle_en", "unknown key"),
        ("ending: 참 잘했어요!", "ending: 참 잘했어요!\nending: 잘했어!", "ending", "given twice (also on line"),
        ("    music: 1\n    stage:\n      - {picture: card", "    music: one\n    stage:\n      - {picture: card",
         "pages[1].music", "must be one of: 1, 2, 3"),
        ("- {picture: card, x: 512, y: 128, z: 7}\n      - {friend: bamsi, x: 100, y: 470}\n      - {friend: dodam, x: 306, y: 470}\n",
         "- {picture: cart, x: 512, y: 128, z: 7}\n      - {friend: bamsi, x: 100, y: 470}\n      - {friend: dodam, x: 306, y: 470}\n",
         "pages[1].stage[1].picture", "no picture 'cart'"),
        ("곰 고무, 토끼", "곰, 토끼", "pages[1].stage[5].friend", "고무 (gomu) appears before the story names them",
         "{friend: gomu, x: 718, y: 475}"),
        ("tiles: [[달, 말, 발, 살]]", "tiles: [[말, 발, 살, 날]]", "game_a.plays[1][1].tiles[1]",
         "box 1 of 달 is 달, which its tiles 말 발 살 날 do not hold"),
        ("tiles: [[해, 새, 개, 배]", "tiles: [[해, 헤, 개, 배]", "game_a.plays[1][5].tiles[1]", "the tile 헤 sounds like 해"),
        ("tiles: [[달, 말, 발, 살]]", "tiles: [[달, 말, 발, 살], [가, 나, 다, 라]]", "game_a.plays[1][1].tiles",
         "달 has 1 syllables, one box each, but 2 tile lists"),
        ("      - word: 사자\n", "      - word: 토끼\n", "game_b.plays[1][2].word", "토끼 is 할라's own animal"),
        ("[모자, 양말, 신발, 시계, 우산, 의자,", "[모자, 양말, 신발, 시계, 우산, 되지,", "game_b.distractors[6]",
         "되지 sounds like 돼지, a word of play 1"),
        ("wrong: [엉금엉금, 뒤뚱뒤뚱, 데굴데굴]", "wrong: [엉금엉금, 뒤뚱뒤뚱]", "game_c.plays[1][1].wrong", "needs exactly 3 items, has 2"),
        ("wrong: [엉금엉금, 뒤뚱뒤뚱, 데굴데굴]", "wrong: [엉금엉금, 엉금엉금, 데굴데굴]", "game_c.plays[1][1].wrong", "repeat one"),
        ("    - {word: 나비, picture: 🦋}\n", "", "game_d.words", "needs exactly 18 items, has 17", "  words:\n    - {word: 사과"),
        ("{word: 나비, picture: 🦋}", "{word: 국물, picture: 🍲}", "game_d.words[1].word",
         "국물 in 국물 is said 궁물, which espeak-ng does not know"),
    ]

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(CONTENT, "courses", "game9_1.yaml"), encoding="utf-8") as f:
            cls.text = f.read()
        cls.tmp = tempfile.mkdtemp(prefix="course-check-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def problems(self, text, name="game9_1.yaml"):
        path = os.path.join(self.tmp, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        try:
            return coursecheck.check(course.load(path, name), CONTENT)
        except course.CourseError as e:
            return [str(e)]

    def test_the_shipped_courses_pass(self):
        for name in sorted(os.listdir(os.path.join(CONTENT, "courses"))):
            if name.endswith(".yaml"):
                path = os.path.join(CONTENT, "courses", name)
                self.assertEqual(coursecheck.check(course.load(path, name), CONTENT), [], name)

    def test_each_broken_file_names_its_line_and_field(self):
        for old, new, field, what, *at in self.CASES:
            with self.subTest(old=old, new=new):
                self.assertEqual(self.text.count(old), 1, "the edit must name one place")
                text = self.text.replace(old, new)
                mark = at[0] if at else new.split("\n")[-1] if field == "ending" else new
                line = text.count("\n", 0, text.index(mark)) + 1
                problems = self.problems(text)
                want = f"game9_1.yaml:{line}: " + (f"{field}: " if field else "")
                self.assertTrue(any(p.startswith(want) and what in p for p in problems),
                                f"no {want}...{what} in:\n" + "\n".join(problems))

    def test_course_number_and_distractors_of_a_second_course(self):
        problems = self.problems(self.text, "course1.yaml")
        self.assertIn("course1.yaml:1: (file): a course file is named game9_N.yaml", problems[0])
        # In course 2 play 2 finds distractors only in the list (group 4, play 1's, is never one).
        text = self.text.replace("[모자, 양말, 신발, 시계, 우산, 의자, 연필, 가위, 공책, 거울, 풍선, 인형]", "[모자]")
        self.assertEqual(self.problems(text, "game9_1.yaml"), [])
        self.assertTrue(any("game9_2.yaml:" in p and "game_b.distractors: play 2 finds 1 different words" in p
                            for p in self.problems(text, "game9_2.yaml")))

    def test_check_course_command(self):
        bad = os.path.join(self.tmp, "game9_3.yaml")
        with open(bad, "w", encoding="utf-8") as f:
            f.write(self.text.replace("title_en:", "tittle_en:"))
        good = os.path.join(CONTENT, "courses", "game9_1.yaml")
        p = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "assets", "check-course"), good, bad],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn("game9_1.yaml: no problems", p.stdout)
        self.assertIn("game9_3.yaml:6: tittle_en: unknown key", p.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
