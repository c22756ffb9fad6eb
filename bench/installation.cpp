/*
 * Builds the synthetic directory tree that the benchmarks run on, using nothing but a player count
 * and a seed. The ids come from one generator seeded directly. Each record comes from a fresh
 * generator keyed by id and seed, so a record can be recomputed later without the files or the
 * other players. Text is assembled in memory with CR LF line ends and then written one file at a
 * time. Failures surface as exceptions, and a root that already exists is refused before anything
 * is created.
 */
#include "installation.h"

#include "support/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace quibol::bench {

namespace {

// splitmix64: small, fast and the same on every platform, so a seed always
// gives the same installation.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // The state moves by a fixed odd step, and the shifts and multiplications scramble only a copy
  // of it. The sequence therefore depends on nothing but the seed and the number of calls so far,
  // and adding or removing a call changes every later value.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to bound - 1.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  // True with the given chance in percent.
  bool percent(int chance) { return below(100) < chance; }
  // Heads in `trials` throws of a coin that lands heads with chance p.
  int binomial(int trials, double p) {
    int heads = 0;
    // One draw per trial whatever p is. The top 53 bits scaled by 2^-53 give a double from 0 up to
    // but not including 1, so p = 0 never scores and p = 1 always does. Zero trials draw nothing.
    for (int n = 0; n < trials; ++n)
      heads += (next() >> 11) * 0x1.0p-53 < p ? 1 : 0;
    return heads;
  }
  template <typename T, std::size_t n>
  const T& pick(const std::array<T, n>& choices) {
    return choices[below(static_cast<int>(n))];
  }

 private:
  std::uint64_t state_;
};

// The names must stay free of blanks: player_record takes everything before the first blank as the
// alias of some players.
constexpr std::array<const char*, 48> first_names = {
    "James",  "Mary",    "Robert",  "Patricia", "John",    "Jennifer", "Michael", "Linda",
    "David",  "Barbara", "William", "Susan",    "Richard", "Jessica",  "Joseph",  "Sarah",
    "Thomas", "Karen",   "Charles", "Nancy",    "Gary",    "Lisa",     "Daniel",  "Betty",
    "Mark",   "Sandra",  "Donald",  "Ashley",   "Steven",  "Kimberly", "Paul",    "Donna",
    "Andrew", "Carol",   "Kenneth", "Michelle", "Joshua",  "Dorothy",  "Kevin",   "Amanda",
    "Brian",  "Melissa", "George",  "Deborah",  "Edward",  "Rebecca",  "Ronald",  "Sharon",
};

constexpr std::array<const char*, 48> last_names = {
    "Smith",     "Johnson",  "Williams",  "Brown",   "Jones",    "Garcia",   "Miller",   "Davis",
    "Rodriguez", "Martinez", "Hernandez", "Lopez",   "Gonzalez", "Wilson",   "Anderson", "Thomas",
    "Taylor",    "Moore",    "Jackson",   "Martin",  "Lee",      "Perez",    "Thompson", "White",
    "Harris",    "Sanchez",  "Clark",     "Ramirez", "Lewis",    "Robinson", "Walker",   "Young",
    "Allen",     "King",     "Wright",    "Scott",   "Torres",   "Nguyen",   "Hill",     "Flores",
    "Green",     "Adams",    "Nelson",    "Baker",   "Hall",     "Rivera",   "Campbell", "O'Brien",
};

// Inner blanks are fine, but a comma, a tab, or a leading blank or quote would fail the record
// test.
constexpr std::array<const char*, 32> handles = {
    "NightHawk", "DR.BYTE",   "Modem Mike", "SysopJr",   "The Wizard", "Lucky Lou", "ZeroCool",
    "BlueBox",   "Phreak",    "Crash",      "Lady Luck", "Ace",        "Maverick",  "Shadow",
    "Baud Boy",  "Captain Z", "Dialtone",   "Ghost",     "HotShot",    "Iceman",    "Jackpot",
    "Kilobyte",  "Lone Wolf", "Mr. Lotto",  "Nomad",     "Outlaw",     "Pixel",     "Quasar",
    "Renegade",  "Sparky",    "Thunder",    "Voyager",
};

// Money as the game writes it: no trailing zeros, no point for whole sums.
std::string money_text(int cents) {
  // 500 cents give "5", 150 give "1.5" and 1025 give "10.25". The two-digit padding in the last
  // branch matters for sums like 105, which must come out as "1.05" and not "1.5".
  char text[32];
  if (cents % 100 == 0) {
    std::snprintf(text, sizeof text, "%d", cents / 100);
  } else if (cents % 10 == 0) {
    std::snprintf(text, sizeof text, "%d.%d", cents / 100, cents % 100 / 10);
  } else {
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
  }
  return text;
}

// An FNV-1a style hash, with the seed mixed into the starting value. The bytes are taken as
// unsigned so that the result does not depend on the signedness of char.
std::uint64_t id_key(const std::string& id, std::uint64_t seed) {
  std::uint64_t key = seed ^ 0x51A7E5ULL;
  for (unsigned char c : id)
    key = (key ^ c) * 0x100000001B3ULL;
  return key;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), path.string());
  std::size_t done = 0;
  // A write may accept only part of the bytes, so the loop goes on from where the last one
  // stopped. Empty content skips it and leaves an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // Saved first because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0)
    throw std::system_error(errno, std::generic_category(), path.string());
}

}  // namespace

std::vector<std::string> player_ids(int players, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(players));
  int user_number = 0;
  for (int n = 0; n < players; ++n) {
    // Each number is 1 to 4 above the one before, so no id can occur twice.
    user_number += 1 + (random.percent(30) ? random.below(4) : 0);
    ids.push_back(std::to_string(user_number));
  }
  // Sorts as text, not as numbers: "10" comes before "2".
  std::sort(ids.begin(), ids.end());
  return ids;
}

Record player_record(const std::string& id, std::uint64_t seed) {
  Random random(id_key(id, seed));
  Record record;
  std::string name = random.pick(first_names);
  if (random.percent(15))
    name += std::string(" ") + static_cast<char>('A' + random.below(26)) + ".";
  name += std::string(" ") + random.pick(last_names);
  record[0] = name;
  // A quarter get a handle with a number from 0 to 99 appended, 30 percent of the rest (22.5
  // percent of all) their first name, and the others a plain handle.
  record[1] = random.percent(25)
                  ? std::string(random.pick(handles)) + std::to_string(random.below(100))
              : random.percent(30) ? name.substr(0, name.find(' '))
                                   : std::string(random.pick(handles));
  record[2] = std::to_string(random.below(31));

  const bool played = !random.percent(20);
  // Usually 1 to 120 games, for one player in ten up to 900. With 0 games every match count, sum
  // and loss below comes out as 0 too.
  const int games = played ? 1 + random.below(random.percent(10) ? 900 : 120) : 0;
  // The braces fix the order of the draws from left to right. Each count is drawn on its own over
  // all the games, so together they can exceed the number of games.
  const std::array<int, 6> matches = {
      random.binomial(games, 0.35),   random.binomial(games, 0.08),
      random.binomial(games, 0.015),  random.binomial(games, 0.002),
      random.binomial(games, 0.0003), random.binomial(games, 0.00002),
  };
  // Ten one-matches and two two-matches make 250 + 300 = 550 cents, written as "5.5". Even 900
  // hits in all six classes stay below 503 million cents, which fits a 32-bit int.
  constexpr std::array<int, 6> prize_cents = {25, 150, 1000, 7500, 50000, 500000};
  int won_cents = 0;
  int winning_games = 0;
  for (std::size_t n = 0; n < matches.size(); ++n) {
    won_cents += matches[n] * prize_cents[n];
    winning_games += matches[n];
  }
  const int ticket_cents = random.percent(50) ? 100 : 50;
  record[3] = std::to_string(games);
  record[4] = money_text(games * ticket_cents);
  record[5] = money_text(won_cents);
  // Clamped because the independent counts may overlap: one game that scores in two classes would
  // otherwise give -1.
  record[6] = std::to_string(std::max(0, games - winning_games));
  for (std::size_t n = 0; n < matches.size(); ++n)
    record[7 + n] = std::to_string(matches[n]);
  // Either 0 or a multiple of 1024, from 1024 to 2097152.
  record[13] = std::to_string(random.percent(60) ? 0 : 1024 * (1 + random.below(2048)));
  record[14] = std::to_string(0);
  return record;
}

std::string crlf_lines(const std::string* first, const std::string* last) {
  std::string bytes;
  // The range is half open: an empty one gives no bytes, while an empty line still gives its CR
  // LF.
  for (; first != last; ++first) {
    bytes += *first;
    bytes += "\r\n";
  }
  return bytes;
}

void generate_installation(const Layout& layout, int players, std::uint64_t seed) {
  // Checked before the directories are made, so files of an earlier installation never mix with
  // the new ones.
  if (std::filesystem::exists(layout.root))
    throw std::runtime_error(layout.root.string() + " exists already");
  std::filesystem::create_directories(layout.home());
  std::filesystem::create_directories(layout.data());
  // Weekly play with 30 minutes of bulk time.
  write_file(layout.home() / "QUIBOL.CFG",
             config_file({data_directory_line, "30", "Y", "Y", "30", "W"}));

  const std::vector<std::string> ids = player_ids(players, seed);
  write_file(layout.data() / "QUIBOL.IDX", crlf_lines(ids));
  const std::array<std::string, 3> winner_status = {"NO WINNER", "0", "X"};
  write_file(layout.data() / "WINNER.DAT", crlf_lines(winner_status));
  // A board that has been closed before has the bulletin of its last close.
  write_file(layout.data() / "QUIBOL.BUL", last_bulletin);
  // The same seed as for the ids, so the tests can call player_record with it and get the expected
  // content.
  for (const std::string& id : ids)
    write_file(layout.data() / (id + ".DAT"), crlf_lines(player_record(id, seed)));
}

}  // namespace quibol::bench
