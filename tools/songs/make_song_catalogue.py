#!/usr/bin/python3
"""Writes assets/sounds/kazakh_songs_catalog.json.gz from kazakh_songs_table.tsv.

The catalogue holds records only: titles, authors and classification. No audio and no lyrics.
Run from anywhere: /usr/bin/python3 tools/songs/make_song_catalogue.py
"""
import gzip
import io
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TABLE = os.path.join(HERE, "kazakh_songs_table.tsv")
OUTPUT = os.path.join(ROOT, "assets", "sounds", "kazakh_songs_catalog.json.gz")

CATEGORIES = [
    ("POP", "qazaq_estradasy_pop", "Қазақ эстрадасы / Поп", "Қазақ эстрадасының таңдаулы хит әндері мен лирикалық туындылары"),
    ("KUI", "kui_aspaptyq", "Күй / Аспаптық музыка", "Құрманғазы, Дәулеткерей, Тәттімбет, Қазанғап және Дина бастаған қазақ күй өнерінің алтын қоры"),
    ("RET", "retro_altyn_qor", "Ретро әндер (Алтын қор)", "Шәмші Қалдаяқов, Нұрғиса Тілендиев пен Әбілахат Еспаевтың туындыларымен жеткен ХХ ғасырдың сағынышты ретро әндері."),
    ("TER", "zhyr_terme_tolgau", "Жыр-терме / Толғау", "Сыпыра жырау, Нұртуған, Мұрат Мөңкеұлы мен Жамбылдың және бүгінгі жыршылардың термелері мен толғаулары."),
    ("DAS", "dasturli_halyq_ani", "Дәстүрлі ән / Халық әні", "Арқа, Жетісу, Батыс, Сыр және Алтай-Тарбағатай дәстүрлі ән мектептері мен халық әндері"),
    ("EPO", "batyrlar_zhyry_dastan", "Батырлар жыры / Дастан", "Батырлар жыры, лиро-эпостық дастандар мен тарихи жырлар"),
    ("ARC", "tarihi_muragat", "Тарихи мұрағат / Дәуір үні", "Қазақ әдебиеті, мәдениеті мен өнерінің ұлы тұлғаларының өз дауысымен сақталған тарихи мұрағат жазбалары"),
    ("TOI", "salt_dastur_toi", "Салт-дәстүр / Той әндері", "Беташар, жар-жар, сыңсу, тойбастар және қазақтың салт-дәстүр әндері"),
    ("BAL", "besik_zhyry_balalar", "Бесік жыры / Балалар әні", "Ана әлдиі, бесік жырлары және бүлдіршіндерге арналған балалар әндері"),
    ("RAP", "rap_hiphop_rnb", "Рэп / Хип-хоп / R&B", "Қазақ тіліндегі заманауи хип-хоп, рэп және R&B бағытындағы тректер"),
    ("OST", "soundtrack_kino", "Саундтрек / Кино әні", "Отандық кинофильмдер мен телехикаялардың саундтректері"),
]


def read_songs():
    songs = []
    with open(TABLE, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 12:
                sys.exit(f"{TABLE}:{number}: expected 12 columns, found {len(cells)}")
            song_id, code, title, performer, composer, genre, style, year, era, mood, seconds, flags = cells
            songs.append({
                "id": song_id,
                "index": len(songs) + 1,
                "title": title,
                "performer": performer,
                "composer": composer,
                "lyricist": "",
                "genre": genre,
                "style": style,
                "year": year,
                "era": era,
                "mood": mood,
                "language": "kk",
                "categoryCode": code,
                "categoryFolder": code.lower(),
                "durationSec": float(seconds),
                "format": "mp3",
                "coverUrl": "",
                "audioUrl": "",
                "hasLyrics": False,
                "isRestrictedInChina": "restricted" in flags.split(","),
                "offlineDownloadAllowed": True,
            })
    return songs


def main():
    songs = read_songs()
    counts = {}
    for song in songs:
        counts[song["categoryCode"]] = counts.get(song["categoryCode"], 0) + 1
    categories = []
    for order, (code, slug, title, about) in enumerate(CATEGORIES, 1):
        categories.append({
            "order": order, "categoryCode": code, "categorySlug": slug, "genreTitleKk": title,
            "folderName": code.lower(), "idRange": "", "tracksCount": counts.get(code, 0),
            "totalSizeMb": 0, "totalSizeGb": 0, "totalDurationHours": 0, "coverUrl": "", "description": about,
        })
    text = json.dumps({"categories": categories, "songs": songs}, ensure_ascii=False, separators=(",", ":"))
    buffer = io.BytesIO()
    # mtime 0 and no file name: the same table always gives the same bytes.
    with gzip.GzipFile(filename="", mode="wb", fileobj=buffer, mtime=0) as out:
        out.write(text.encode("utf-8"))
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "wb") as output:
        output.write(buffer.getvalue())
    print(f"{OUTPUT}: {len(songs)} songs, {len(categories)} categories")


if __name__ == "__main__":
    main()
