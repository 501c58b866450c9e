/*
 * Tests the quadratic form type itself: where each constructor places its exact, unconstrained and
 * finite directions, input errors, the message QFcheck stops with for each broken invariant,
 * copies that outlive a pool reset, and the text layout of QFwrite and QFread. Forms are built in
 * the pool that PoolTest resets, and each form goes through checked before its spaces are
 * compared.
 */
#include "engine/linalg/qf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/linalg/qf_io.h"
#include "tests/linalg/qf_helpers.h"
#include "tests/support/test_support.h"

namespace {

using QuadraticForms = PoolTest;

// Each case gives the expected null, inf and fin bases, compared as spans, so only the subspaces
// matter and not the basis vectors chosen.
TEST_F(QuadraticForms, ConstructorsPlaceEachDirection) {
  MATRIX e0 = col({1, 0}), e1 = col({0, 1});
  struct Case {
    const char* name;
    QF form;
    MATRIX null, inf, fin;
  } cases[] = {
      {"unif", QFunif(2), Mnew(2, 0), Miden(2), Mnew(2, 0)},
      {"point", QFpoint(col({1, 2})), Miden(2), Mnew(2, 0), Mnew(2, 0)},
      {"pair", QFpair(0, 0.25), e0, Mnew(2, 0), e1},
      {"pair_unif_time", QFpair_unif_time(0.5, 0.1), Mnew(2, 0), e0, e1},
      {"fix_coord", QFfix_coord(2, 1, 3), e1, e0, Mnew(2, 0)},
      {"iso", QFiso(col({1, 1}), 4), Mnew(2, 0), Mnew(2, 0), Miden(2)},
      {"mv singular", QFmv(col({1, 1}), M({{1, 1}, {1, 1}})),
       Mscale(col({1, -1}), 1 / std::sqrt(2.0)), Mnew(2, 0),
       Mscale(col({1, 1}), 1 / std::sqrt(2.0))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the singular case the all-ones covariance has eigenvalues 2 and 0, so (1, -1) is exact
    // and (1, 1) finite.
    checked(c.form);
    EXPECT_TRUE(same_span(c.form.null, c.null));
    EXPECT_TRUE(same_span(c.form.inf, c.inf));
    EXPECT_TRUE(same_span(c.form.fin, c.fin));
  }
  // Flag 1 marks an exact coordinate and 0 an unconstrained one: {1, 0, 1} gives null columns e0
  // and e2 and the inf column e1.
  int flags[] = {1, 0, 1};
  QF flagged = checked(QFflags(3, flags));
  EXPECT_TRUE(near(flagged.null, M({{1, 0}, {0, 0}, {0, 1}}), 0));
  EXPECT_TRUE(near(flagged.inf, col({0, 1, 0}), 0));

  QF tempo = QFpair_unif_time(0.5, 0.1);
  // QFpair_unif_time(0.5, 0.1) sets tempo mean 0.5, variance 0.1 squared = 0.01 and precision 100,
  // with time mean 0.
  EXPECT_TRUE(near(tempo.m, col({0, 0.5}), 0));
  EXPECT_NEAR(tempo.cov.el[1][1], 0.01, 1e-15);
  EXPECT_NEAR(tempo.S.el[1][1], 100, 1e-9);
  // QFfix_coord(2, 1, 3) puts 3 at coordinate 1 and 0 elsewhere.
  EXPECT_TRUE(near(QFfix_coord(2, 1, 3).m, col({0, 3}), 0));
}

TEST_F(QuadraticForms, ClampedCovarianceDropsNegativeAndTinyVariances) {
  MATRIX C = M({{-0.5, 0}, {0, 2}});
  // QFmv_clamped writes 0 over the negative variance in C itself and also treats 0.00005 as exact,
  // while plain QFmv keeps 0.00005 as a finite variance.
  QF A = checked(QFmv_clamped(col({0, 1}), C));
  EXPECT_EQ(C.el[0][0], 0) << "the caller's matrix is corrected";
  EXPECT_TRUE(same_span(A.null, col({1, 0})));
  EXPECT_TRUE(
      same_span(checked(QFmv_clamped(col({0, 1}), M({{0.00005, 0}, {0, 2}}))).null, col({1, 0})));
  EXPECT_EQ(checked(QFmv(col({0, 1}), M({{0.00005, 0}, {0, 2}}))).null.cols, 0);
}

// Several constructors pass through QFpoint's vector check, so their stops name QFpoint.
TEST_F(QuadraticForms, ConstructorInputErrors) {
  double v[] = {1, 1};
  struct Case {
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {[] { QFpoint(Miden(2)); }, "m not vector in QFpoint\n"},
      {[] {
         QFmv(col({0, 0}), Miden(3));
       },
       "bad input to QFmv\n"},
      {[] { QFmv_clamped(Miden(2), Miden(2)); }, "bad input to QFmv\n"},
      {[&] {
         // A mean of length 2 against dimension 3 stops.
         QFindep(3, col({0, 0}), v);
       },
       "problem in QFindep\n"},
      {[&] { QFindep(2, Miden(2), v); }, "m not vector in QFpoint\n"},
      {[] { QFiso(Miden(2), 1); }, "m not vector in QFpoint\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_message(c.run), c.message);
}

TEST_F(QuadraticForms, CheckNamesTheBrokenInvariant) {
  // Takes the form by value, applies one change and returns it, so each case breaks a single
  // invariant of an otherwise valid form.
  auto with = [](QF A, auto change) {
    change(A);
    return A;
  };
  struct Case {
    const char* name;
    QF form;
    const char* message;
  } cases[] = {
      {"overlapping spaces",
       with(QFiso(col({0, 0}), 1),
            [](QF& A) {
              // An inf direction overlapping the full finite space breaks the orthogonal
              // decomposition.
              A.inf = col({1, 0});
            }),
       "spaces not orthogonal decomp\n"},
      {"missing direction",
       with(QFiso(col({0, 0}), 1),
            [](QF& A) {
              // Shrinking fin to one column leaves a direction belonging to no space.
              A.fin = col({1, 0});
            }),
       "spaces not orthogonal decomp\n"},
      {"mean along inf",
       with(QFunif(2),
            [](QF& A) {
              // A nonzero mean along an unconstrained direction is refused, with the projection
              // 0.5 in the message.
              A.m = col({0.5, 0});
            }),
       "quad form has mean with non-zero (0.500000) projection onto inf space (exit)\n"},
      {"cov unset", with(QFiso(col({0, 0}), 1), [](QF& A) { A.cov = MATRIX{}; }),
       "qf.cov is not set\n"},
      {"S unset", with(QFiso(col({0, 0}), 1), [](QF& A) { A.S = MATRIX{}; }), "qf.S is not set\n"},
      {"negative S", with(QFiso(col({0, 0}), 1), [](QF& A) { A.S.el[1][1] = -0.001; }),
       "matrix not non-negative definite (-0.00100000000000000002)\n"},
      {"S on null", with(QFpoint(col({0, 0})), [](QF& A) { A.S = Miden(2); }),
       "nonzero projection of S onto null space (error = 1.414214)\n"},
      {"S on inf", with(QFunif(2), [](QF& A) { A.S = Miden(2); }),
       "nonzero projection of S onto inf space\n"},
      {"S not inverse", with(QFiso(col({0, 0}), 1), [](QF& A) { A.S = Mscale(Miden(2), 2); }),
       "qf.S does not have range qf.fin (1.414214)\n"},
      {"S slightly off", with(QFiso(col({0, 0}), 1), [](QF& A) { A.S = Mscale(Miden(2), 1.004); }),
       "inconsistent S and cov\n"},
  };
  for (const Case& c : cases) {
    log_capture_begin();
    EXPECT_EQ(stop_message([&] { QFcheck(c.form); }), c.message) << c.name;
    log_capture_end();
  }
}

// cov is cleared before copying, and each copy is then expected to hold the full covariance again.
TEST_F(QuadraticForms, CopiesOutliveThePoolReset) {
  QF A = QFmv(col({1, 2}), M({{2, 0.5}, {0.5, 1}}));
  A.constant = 3;
  A.cov = MATRIX{};  // left for the copy to fill in
  QF heap = QFcopy_heap(A);
  QF perm = QFcopy_perm(A);
  QF into = QFnew_heap(2);
  QFcopy_into(A, into);
  reset_matrix_buff();
  Mfill(40, 40, -7);  // overwrite what the pool held
  MATRIX mean = col({1, 2}), cov = M({{2, 0.5}, {0.5, 1}});
  // Heap, permanent-pool and preallocated copies all keep mean, covariance and constant after the
  // pool is overwritten.
  for (const QF& copy : {heap, perm, into}) {
    EXPECT_TRUE(is_gaussian(checked(copy), mean, cov, 1e-12));
    EXPECT_EQ(copy.constant, 3);
  }
  // Forms of the same dimension but other spaces fit the same storage.
  QFcopy_into(QFpair_unif_time(0.5, 0.1), into);
  QFcopy_into(QFpair_unif_time(0.5, 0.1), perm);
  // The reused storage now reports one inf column in into and one fin column in perm, so the new
  // split took effect.
  EXPECT_EQ(checked(into).inf.cols, 1);
  EXPECT_EQ(checked(perm).fin.cols, 1);
}

// QFwrite emits m, cov, S, then the null, inf and finite spaces, each as a labelled matrix block,
// and QFread reads them back in that order.
TEST_F(QuadraticForms, WrittenFormsReadBackInTheFileLayout) {
  TempDir dir;
  std::string path = dir.file("law.txt");
  QF A = QFmv(col({0.25, -1.5}), M({{0.5, 0.125}, {0.125, 0.25}}));
  QF B = QFpair_unif_time(0.625, 0.5);
  FILE* f = std::fopen(path.c_str(), "w");
  QFwrite(A, f);
  QFwrite(B, f);
  std::fclose(f);

  std::string text = read_text(path);
  // The first 80 characters are the mean block followed by the covariance header.
  EXPECT_EQ(text.substr(0, 80),
            "m is:\ndim = 2 1\n 0.2500000 \n-1.5000000 \n\n"
            "cov is (ignoring infinite directions):\n");
  size_t cov = text.find("cov is"), S = text.find("S is"), null = text.find("null space of"),
         inf = text.find("inf space of"), fin = text.find("finite space of");
  EXPECT_TRUE(cov < S && S < null && null < inf && inf < fin);

  f = std::fopen(path.c_str(), "r");
  QF A2, B2;
  ASSERT_TRUE(QFread(f, &A2));
  ASSERT_TRUE(QFread(f, &B2));
  std::fclose(f);
  // Values read back match to 1e-6 rather than exactly.
  EXPECT_TRUE(is_gaussian(checked(A2), A.m, A.cov, 1e-6));
  checked(B2);
  EXPECT_TRUE(near(B2.inf, col({1, 0}), 0));
  EXPECT_NEAR(B2.cov.el[1][1], 0.25, 1e-7);

  // Replacing the "S is" header with "s is" and dropping everything after it makes QFread refuse
  // the file.
  write_text(path, text.substr(0, text.find("S is")) + "s is (ignoring infinite directions):\n");
  f = std::fopen(path.c_str(), "r");
  log_capture_begin();
  EXPECT_FALSE(QFread(f, &A2));
  log_capture_end();
  std::fclose(f);
}

}  // namespace
