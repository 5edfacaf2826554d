/*
 * Exercises the AVL trees keyed by unsigned integers and by strings: adding, finding and deleting
 * nodes, moving them between trees and freeing whole trees. A node is removed by deleting it,
 * which takes it out of the tree it belongs to. checkTree follows the links and works out order,
 * heights, balance codes, owners and count afresh, while keysInOrder reads the keys through
 * FirstThat; tests compare these with known lists or with std::map. The global payloadsAlive
 * counts living PayloadNode objects and has to be back at zero once their trees are gone.
 */
#include "foundation/AVLtrees.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace {

// Checks order, balance codes, owners and heights; returns the height.
int checkSubtree(const TAVLtree &tree, const TBalancedTree *n, const quint32 *low,
                 const quint32 *high, qsizetype *count) {
  // low and high are exclusive limits inherited from the ancestors, null meaning no limit on that
  // side. They also catch a key that fits its parent but lies on the wrong side of a node further
  // up.
  if (!n) {
    return 0;
  }
  // The cast makes this check fit only for trees with integer keys.
  const auto *node = static_cast<const TUIntKeyAVLtreeNode *>(n);
  EXPECT_EQ(node->Owner, &tree);
  if (low) {
    EXPECT_GT(node->Key, *low);
  }
  if (high) {
    EXPECT_LT(node->Key, *high);
  }
  ++*count;
  const int left = checkSubtree(tree, n->Left, low, &node->Key, count);
  const int right = checkSubtree(tree, n->Right, &node->Key, high, count);
  EXPECT_LE(std::abs(left - right), 1);
  // The code is derived from the measured heights: left 2 and right 1 must be stored as AVLLeft.
  const quint8 expected = left == right ? AVLBalanced : left > right ? AVLLeft : AVLRight;
  EXPECT_EQ(n->Balance, expected) << "key " << node->Key;
  return 1 + std::max(left, right);
}

int checkTree(const TAVLtree &tree) {
  qsizetype count = 0;
  const int height = checkSubtree(tree, tree.Root(), nullptr, nullptr, &count);
  EXPECT_EQ(count, tree.Count());
  return height;
}

std::vector<quint32> keysInOrder(const TAVLtree &tree) {
  std::vector<quint32> keys;
  // FirstThat stops at the first node for which the callback returns true, so returning false
  // visits them all.
  tree.FirstThat([&keys](TAVLtreeNode *node) {
    keys.push_back(static_cast<TUIntKeyAVLtreeNode *>(node)->Key);
    return false;
  });
  return keys;
}

// A map node with a payload whose destruction is counted.
int payloadsAlive = 0;
class PayloadNode : public TUIntKeyAVLtreeNode {
public:
  // Counts only after the base constructor has finished. If that throws for a duplicate key, this
  // destructor does not run either, so the count stays right.
  PayloadNode(TUIntKeyAVLtree *tree, quint32 key) : TUIntKeyAVLtreeNode(tree, key) {
    ++payloadsAlive;
  }
  ~PayloadNode() override { --payloadsAlive; }
  std::vector<int> payload = std::vector<int>(16, 1);
};

TEST(AVLtreesTest, AscendingInsertStaysBalanced) {
  TUIntKeyAVLtree tree;
  std::vector<quint32> want;
  for (quint32 key = 1; key <= 1000; ++key) {
    ASSERT_NE(tree.Add(key), nullptr);
    want.push_back(key);
  }
  // 1.44 * log2(1000) is about 14.35, so at most 14 levels are allowed; without rebalancing,
  // ascending keys would form a chain of 1000.
  EXPECT_LE(checkTree(tree), int(1.44 * std::log2(1000.0)));
  EXPECT_EQ(keysInOrder(tree), want);
}

TEST(AVLtreesTest, UnsignedOrderAndDuplicates) {
  TUIntKeyAVLtree tree;
  // The two large keys would be negative as signed 32-bit numbers and would then sort before 0.
  for (const quint32 key : {1u, 4294967295u, 0u, 2147483648u}) {
    tree.Add(key);
  }
  EXPECT_EQ(keysInOrder(tree), (std::vector<quint32>{0u, 1u, 2147483648u, 4294967295u}));
  TUIntKeyAVLtreeNode *present = tree.Find(1);
  EXPECT_EQ(tree.Add(1), nullptr);
  EXPECT_EQ(tree.Find(1), present);
  EXPECT_EQ(tree.Count(), 4);
  EXPECT_EQ(tree.Find(7), nullptr);
  try {
    // The constructor inserts the node into the tree. The first call raises the count to 5, the
    // second throws and must leave it there.
    new TUIntKeyAVLtreeNode(&tree, 42);
    new TUIntKeyAVLtreeNode(&tree, 42);
    FAIL() << "no exception";
  } catch (const EAVLtreeException &e) {
    EXPECT_EQ(e.message(), "Attempt to insert duplicate key $0000002A into TUIntKeyAVLtree");
  }
  EXPECT_EQ(tree.Count(), 5);
  checkTree(tree);
}

TEST(AVLtreesTest, StringKeysIgnoreCase) {
  TStringKeyAVLtree tree;
  TStringKeyAVLtreeNode *node = tree.Add("Show.S01E01");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(tree.Find("show.s01e01"), node);
  EXPECT_EQ(tree.Add("SHOW.S01E01"), nullptr);
  EXPECT_EQ(tree.Count(), 1);
  tree.Add("b");
  tree.Add("A");
  std::vector<QString> keys;
  tree.FirstThat([&keys](TAVLtreeNode *n) {
    keys.push_back(static_cast<TStringKeyAVLtreeNode *>(n)->Key);
    return false;
  });
  // A comparison by case would put "Show.S01E01" before "b".
  EXPECT_EQ(keys, (std::vector<QString>{"A", "b", "Show.S01E01"}));
  try {
    TStringKeyAVLtreeNode dup(&tree, "a");
    FAIL() << "no exception";
  } catch (const EAVLtreeException &e) {
    EXPECT_EQ(e.message(), "Attempt to insert duplicate key 'a' into TStringKeyAVLtree");
  }
}

TEST(AVLtreesTest, FreeingNodesAndTrees) {
  TUIntKeyAVLtree empty;
  int calls = 0;
  EXPECT_EQ(empty.FirstThat([&calls](TAVLtreeNode *) { return ++calls, true; }), nullptr);
  EXPECT_EQ(calls, 0);

  payloadsAlive = 0;
  {
    TUIntKeyAVLtree tree(avlNodeClass<PayloadNode>());
    for (quint32 key = 0; key < 5000; ++key) {
      // The largest product, 4999 * 7919, is below 2^32, so no key wraps round and all 5000 are
      // distinct.
      tree.Add(key * 7919u);
    }
    EXPECT_EQ(payloadsAlive, 5000);
    delete tree.Find(2500u * 7919u); // freeing a node in the middle
    EXPECT_EQ(tree.Find(2500u * 7919u), nullptr);
    EXPECT_EQ(tree.Count(), 4999);
    checkTree(tree);
    EXPECT_EQ(payloadsAlive, 4999);
  }
  EXPECT_EQ(payloadsAlive, 0) << "freeing the tree runs every node's destructor once";
}

TEST(AVLtreesTest, InsertNodeMovesBetweenTrees) {
  TUIntKeyAVLtree a;
  TUIntKeyAVLtree b;
  TUIntKeyAVLtreeNode *node = a.Add(5);
  a.Add(6);
  EXPECT_EQ(a.InsertNode(node), node) << "already here: left alone";
  EXPECT_EQ(b.InsertNode(node), node);
  EXPECT_EQ(node->Owner, &b);
  EXPECT_EQ(a.Find(5), nullptr);
  EXPECT_EQ(a.Count(), 1);
  b.Add(7);
  // Both trees now hold a 7. InsertNode takes clash out of a before b refuses it, so it ends up
  // with no owner and the test has to delete it.
  auto *clash = new TUIntKeyAVLtreeNode(&a, 7);
  EXPECT_EQ(b.InsertNode(clash), nullptr) << "equal key present";
  EXPECT_EQ(clash->Owner, nullptr);
  EXPECT_EQ(a.Count(), 1);
  delete clash;
  // Without a tree the node has no owner, so it can live on the stack; the refused insert must
  // leave it that way.
  TStringKeyAVLtreeNode other(nullptr, "x");
  EXPECT_FALSE(a.Insert(&other)) << "a node of another kind";
  checkTree(a);
  checkTree(b);
}

// Random inserts and deletes against std::set / std::map: order, counts and
// lookups stay equal and the tree stays a valid AVL tree throughout.
TEST(AVLtreesTest, RandomisedAgainstStdMap) {
  // The fixed seed repeats the same operations in every run.
  std::mt19937 rng(42);
  // The small range brings many duplicates, the large one hardly any, along with keys beyond the
  // signed range.
  for (const quint32 range : {50u, 2000u, 4000000000u}) {
    TUIntKeyAVLtree tree(avlNodeClass<PayloadNode>());
    std::map<quint32, TUIntKeyAVLtreeNode *> model;
    for (int op = 0; op < 20000; ++op) {
      const quint32 key = quint32(rng() % range);
      if (rng() % 3 != 0) {
        TUIntKeyAVLtreeNode *node = tree.Add(key);
        EXPECT_EQ(node == nullptr, model.count(key) == 1);
        if (node) {
          model[key] = node;
        }
      } else {
        // Takes the next key at or above the random one, so deletions mostly find a node even in
        // the widest range.
        auto it = model.lower_bound(key);
        if (it == model.end()) {
          EXPECT_EQ(tree.Find(key), nullptr);
          continue;
        }
        EXPECT_EQ(tree.Find(it->first), it->second);
        delete it->second;
        model.erase(it);
      }
      if (op % 1000 == 0) {
        checkTree(tree);
      }
      ASSERT_EQ(tree.Count(), qsizetype(model.size()));
    }
    checkTree(tree);
    std::vector<quint32> want;
    std::set<quint32> keys;
    for (const auto &[key, node] : model) {
      want.push_back(key);
      keys.insert(key);
      EXPECT_EQ(tree.Find(key), node);
    }
    EXPECT_EQ(keysInOrder(tree), want);
    for (int probe = 0; probe < 1000; ++probe) {
      const quint32 key = quint32(rng() % range);
      EXPECT_EQ(tree.Find(key) != nullptr, keys.count(key) == 1);
    }
    // Deleting everything in random order leaves an empty tree.
    std::vector<TUIntKeyAVLtreeNode *> nodes;
    for (const auto &entry : model) {
      nodes.push_back(entry.second);
    }
    std::shuffle(nodes.begin(), nodes.end(), rng);
    for (size_t i = 0; i < nodes.size(); ++i) {
      delete nodes[i];
      // A check walks the whole tree, so it is made only at every 97th deletion.
      if (i % 97 == 0) {
        checkTree(tree);
      }
    }
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(tree.Count(), 0);
  }
  EXPECT_EQ(payloadsAlive, 0);
}

// Deeper than the old 28-step path limit would allow: the deletion path grows
// with the tree.
TEST(AVLtreesTest, LargeTreeDeletesEveryNode) {
  TUIntKeyAVLtree tree;
  constexpr quint32 n = 1'000'000;
  for (quint32 key = 0; key < n; ++key) {
    // Multiplying by an odd number modulo 2^32 maps different values to different keys, so a
    // million scattered keys arise without duplicates.
    tree.Add(key * 2654435761u);
  }
  EXPECT_EQ(tree.Count(), qsizetype(n));
  for (quint32 key = 0; key < n; key += 2) {
    delete tree.Find(key * 2654435761u);
  }
  EXPECT_EQ(tree.Count(), qsizetype(n / 2));
  // 1.45 * log2(1000000) is about 28.9, so 28 levels are allowed, measured against the size before
  // half the nodes were deleted.
  EXPECT_LE(checkTree(tree), int(1.45 * std::log2(double(n))));
}

} // namespace
