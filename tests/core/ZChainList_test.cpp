#include "core/ZChainList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

struct Node : ZChainElementT<Node> {
  Node(int key, int tag = 0) : Key(key), Tag(tag) { ++Alive; }
  // Links left unset, for a node linked at once.
  Node(int key, ZUnlinkedElement unlinked) : ZChainElementT<Node>(unlinked), Key(key), Tag(0) { ++Alive; }
  // Fresh nodes start in memory full of a pattern, so links a chain fails
  // to write are not null by chance.
  static void* operator new(std::size_t size) { return std::memset(::operator new(size), 0xAB, size); }
  static void operator delete(void* node) { ::operator delete(node); }
  Node(const Node& other) : ZChainElementT<Node>(other), Key(other.Key), Tag(other.Tag) { ++Alive; }
  ~Node() { --Alive; }
  int Key;
  int Tag;
  static inline int Alive = 0;
};

using Chain = ZChainListT<Node, (char)1>;

Chain Of(std::initializer_list<int> keys) {
  Chain chain;
  int tag = 0;
  // Tags number the nodes 0, 1, 2 in insertion order.
  for (int k : keys) chain.AddLast(new Node(k, tag++));
  return chain;
}

// Keys front to back, checked against the walk back to front and the count.
std::vector<int> Keys(const Chain& chain) {
  std::vector<int> forward, backward;
  for (Node* n = chain.GetFirst(); n; n = n->GetNext()) forward.push_back(n->Key);
  for (Node* n = chain.GetLast(); n; n = n->GetPrevious()) backward.insert(backward.begin(), n->Key);
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(int(forward.size()), chain.GetCount());
  return forward;
}

// An element of a chain walked forwards only (one link).
struct OneLinkNode : ZForwardChainElementT<OneLinkNode> {
  explicit OneLinkNode(int key) : Key(key) { ++Alive; }
  OneLinkNode(int key, ZUnlinkedElement unlinked) : ZForwardChainElementT<OneLinkNode>(unlinked), Key(key) { ++Alive; }
  static void* operator new(std::size_t size) { return std::memset(::operator new(size), 0xAB, size); }
  static void operator delete(void* node) { ::operator delete(node); }
  ~OneLinkNode() { --Alive; }
  int Key;
  static inline int Alive = 0;
};

using OneLinkChain = ZChainListT<OneLinkNode, (char)1>;

// Keys front to back, checked against the last element and the count.
std::vector<int> Keys(const OneLinkChain& chain) {
  std::vector<int> keys;
  const OneLinkNode* last = nullptr;
  for (const OneLinkNode* n = chain.GetFirst(); n; n = n->GetNext()) {
    keys.push_back(n->Key);
    last = n;
  }
  EXPECT_EQ(chain.GetLast(), last);
  EXPECT_EQ(int(keys.size()), chain.GetCount());
  return keys;
}

struct ByKey {
  // Sign of the key difference; tags are ignored, so nodes with equal keys test stability.
  int Compare(const Node& a, const Node& b) const { return a.Key - b.Key; }
};

}  // namespace

TEST(ZChainList, AddDeleteAndClear) {
  {
    Chain chain = Of({1, 2, 3});
    Node* middle = chain.GetFirst()->GetNext();
    chain.Delete(*middle, 1);  // kept: the caller owns it again
    EXPECT_EQ(Keys(chain), (std::vector<int>{1, 3}));
    EXPECT_EQ(middle->GetNext(), nullptr);
    EXPECT_EQ(middle->GetPrevious(), nullptr);
    chain.AddLast(middle);
    EXPECT_EQ(Keys(chain), (std::vector<int>{1, 3, 2}));
    // Flag 0 frees the node: after deleting two of the three, Alive drops to 1.
    chain.Delete(*chain.GetFirst(), 0);
    chain.Delete(*chain.GetLast(), 0);
    EXPECT_EQ(Keys(chain), (std::vector<int>{3}));
    EXPECT_EQ(Node::Alive, 1);
    Node* last = chain.GetFirst();
    // Clear(1) only unlinks, so Alive stays 1 and the test deletes the last node itself.
    chain.Clear(1);
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(chain.GetFirst(), nullptr);
    EXPECT_EQ(Node::Alive, 1);
    delete last;
    Chain copy;
    {
      const Chain source = Of({4, 5});
      // The copy holds its own nodes: they outlive source, and Alive reaches 0 when copy is
      // destroyed.
      copy = source;
      const Chain& same = copy;
      copy = same;  // no change
    }
    EXPECT_EQ(Keys(copy), (std::vector<int>{4, 5}));
  }
  EXPECT_EQ(Node::Alive, 0);
}

TEST(ZChainList, TakeAllMovesEveryElementInOrder) {
  struct Case {
    std::vector<int> into, from, expected;
  };
  const Case cases[] = {
      {{}, {}, {}}, {{1, 2}, {}, {1, 2}}, {{}, {3, 4}, {3, 4}}, {{1}, {2, 3}, {1, 2, 3}}, {{1, 2}, {3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Chain into, from;
    for (int k : c.into) into.AddLast(new Node(k));
    for (int k : c.from) from.AddLast(new Node(k));
    into.TakeAll(from);
    EXPECT_EQ(Keys(into), c.expected);
    EXPECT_TRUE(from.IsEmpty());
    EXPECT_EQ(from.GetFirst(), nullptr);
    EXPECT_EQ(from.GetLast(), nullptr);
    // The moved elements stay owned by one chain: nothing is freed twice.
    into.AddLast(new Node(9));
    EXPECT_EQ(Keys(into).back(), 9);
  }
  Chain self = Of({5, 6});
  self.TakeAll(self);
  EXPECT_EQ(Keys(self), (std::vector<int>{5, 6}));
}

// Nodes made with their links unset and linked as a sequence join a chain
// whole: the append writes both ends, whatever the chain held before.
TEST(ZChainList, SequencesAppendWhole) {
  struct Case {
    std::vector<int> into, sequence, expected;
  };
  const Case cases[] = {
      {{}, {}, {}}, {{1, 2}, {}, {1, 2}}, {{}, {3}, {3}}, {{}, {3, 4, 5}, {3, 4, 5}}, {{1, 2}, {3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Chain into;
    for (int k : c.into) into.AddLast(new Node(k));
    Chain::Sequence sequence;
    for (int k : c.sequence) sequence.Add(new Node(k, ZUnlinkedElement()));
    into.Append(sequence, int(c.sequence.size()));
    EXPECT_EQ(Keys(into), c.expected);
    // The sequence is empty again: appending it adds nothing.
    into.Append(sequence, 0);
    EXPECT_EQ(Keys(into), c.expected);
    into.AddLast(new Node(9));
    EXPECT_EQ(Keys(into).back(), 9);
  }
  EXPECT_EQ(Node::Alive, 0);
}

// Without a backward link, Delete finds the element's predecessor from the
// first: every position of short chains, with the chain's ends mended (an
// element appended afterwards follows the right one).
TEST(ZChainList, OneLinkChainsDeleteAtEveryPosition) {
  static_assert(sizeof(OneLinkNode) == sizeof(void*) + 8, "one link per element");
  for (int length = 1; length <= 4; ++length) {
    for (int index = 0; index < length; ++index) {
      for (const char keep : {char(0), char(1)}) {
        OneLinkChain chain;
        std::vector<int> expected;
        for (int k = 0; k < length; ++k) {
          chain.AddLast(new OneLinkNode(k));
          if (k != index) expected.push_back(k);
        }
        OneLinkNode* victim = chain.GetFirst();
        for (int k = 0; k < index; ++k) victim = victim->GetNext();
        chain.Delete(*victim, keep);
        EXPECT_EQ(Keys(chain), expected) << length << " " << index;
        if (keep) {
          EXPECT_EQ(victim->GetNext(), nullptr);
          chain.AddLast(victim);
          expected.push_back(index);
        } else {
          chain.AddLast(new OneLinkNode(9));
          expected.push_back(9);
        }
        EXPECT_EQ(Keys(chain), expected) << length << " " << index;
      }
    }
  }
  EXPECT_EQ(OneLinkNode::Alive, 0);
}

// Sequences, TakeAll, copies and clearing on a one-link chain.
TEST(ZChainList, OneLinkChainsJoinAndClear) {
  {
    OneLinkChain into;
    into.AddLast(new OneLinkNode(1));
    OneLinkChain::Sequence sequence;
    for (int k : {2, 3}) sequence.Add(new OneLinkNode(k, ZUnlinkedElement()));
    into.Append(sequence, 2);
    OneLinkChain from;
    from.AddLast(new OneLinkNode(4));
    into.TakeAll(from);
    EXPECT_EQ(Keys(into), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(from.IsEmpty());
    into.Delete(*into.GetLast(), 0);
    into.Delete(*into.GetFirst(), 0);
    EXPECT_EQ(Keys(into), (std::vector<int>{2, 3}));
    OneLinkNode* first = into.GetFirst();
    OneLinkNode* second = first->GetNext();
    into.Clear(1);
    EXPECT_EQ(first->GetNext(), nullptr);
    EXPECT_EQ(Keys(into), std::vector<int>{});
    into.AddLast(second);
    into.AddLast(first);
    EXPECT_EQ(Keys(into), (std::vector<int>{3, 2}));
  }
  EXPECT_EQ(OneLinkNode::Alive, 0);
}

// Elements made one right after another in memory, linked as they come
// and appended together: onto empty and filled chains, none, one and
// several, with more elements lying after the last (its link is cut, so
// the walk stops at it) and an element appended afterwards.
TEST(ZChainList, AdjacentSequencesAppendWhole) {
  struct Case {
    std::vector<int> into;
    int adjacent;
  };
  const Case cases[] = {{{}, 0}, {{1, 2}, 0}, {{}, 1}, {{}, 3}, {{1}, 1}, {{1, 2}, 3}};
  for (const Case& c : cases) {
    // Room for the elements and two more after them, in a pattern that
    // no link is by chance.
    constexpr int Room = 5;
    alignas(OneLinkNode) unsigned char memory[Room * sizeof(OneLinkNode)];
    std::memset(memory, 0xAB, sizeof memory);
    OneLinkNode* const place = reinterpret_cast<OneLinkNode*>(memory);
    OneLinkChain into;
    std::vector<int> expected;
    for (int k : c.into) {
      into.AddLast(new OneLinkNode(k));
      expected.push_back(k);
    }
    OneLinkChain::AdjacentSequence sequence(place);
    for (int k = 0; k < Room; ++k) {
      OneLinkNode* const node = ::new (place + k) OneLinkNode(10 + k, ZUnlinkedElement());
      if (k < c.adjacent) {
        sequence.Add(node);
        expected.push_back(10 + k);
      }
    }
    into.Append(sequence, c.adjacent);
    EXPECT_EQ(Keys(into), expected) << c.into.size() << " " << c.adjacent;
    into.AddLast(new OneLinkNode(9));
    expected.push_back(9);
    EXPECT_EQ(Keys(into), expected) << c.into.size() << " " << c.adjacent;
    // The adjacent ones are not the chain's to delete.
    std::vector<OneLinkNode*> elements;
    for (OneLinkNode* n = into.GetFirst(); n; n = n->GetNext()) elements.push_back(n);
    into.Clear(1);
    for (OneLinkNode* n : elements)
      if (n->Key < 10) delete n;
    for (int k = 0; k < Room; ++k) place[k].~OneLinkNode();
  }
  EXPECT_EQ(OneLinkNode::Alive, 0);
}

TEST(ZChainList, MoveItem) {
  struct Case {
    int from, to;
    std::vector<int> expected;
  };
  // Indexes past the end act as the last position and a negative target as the first: 0 to 5 moves
  // 1 to the end, 9 to 0 moves the last to the front, 0 to -3 changes nothing.
  const Case cases[] = {
      {0, 5, {2, 3, 1}},  {2, 0, {3, 1, 2}},  {0, 1, {2, 1, 3}},  {1, 0, {2, 1, 3}},
      {2, 1, {1, 3, 2}},  {1, 1, {1, 2, 3}},  {0, -3, {1, 2, 3}}, {9, 0, {3, 1, 2}},
  };
  for (const auto& c : cases) {
    Chain chain = Of({1, 2, 3});
    chain.MoveItem(c.from, c.to);
    EXPECT_EQ(Keys(chain), c.expected) << c.from << " -> " << c.to;
  }
  Chain one = Of({7});
  one.MoveItem(0, 4);
  EXPECT_EQ(Keys(one), (std::vector<int>{7}));
}

TEST(ZChainList, BubbleSortIsStable) {
  std::mt19937 random(5);
  for (int size : {0, 1, 2, 3, 17, 200}) {
    std::vector<int> keys(size);
    // Keys in 0..9 force many duplicates; tags hold original positions, so matching
    // std::stable_sort shows equal keys keep their order, and the fixed seed repeats the same
    // input.
    for (int& k : keys) k = int(random() % 10);
    Chain chain;
    for (int i = 0; i < size; ++i) chain.AddLast(new Node(keys[i], i));
    ByKey comparator;
    chain.BubbleSort(comparator);
    std::vector<std::pair<int, int>> sorted, expected;
    for (Node* n = chain.GetFirst(); n; n = n->GetNext()) sorted.emplace_back(n->Key, n->Tag);
    for (int i = 0; i < size; ++i) expected.emplace_back(keys[i], i);
    std::stable_sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.first < b.first; });
    EXPECT_EQ(sorted, expected) << size;
    Keys(chain);
  }
}

namespace {

// A tree node that records its destruction, after its children's as an
// XML item's.
struct TreeNode : ZTreeChainedT<TreeNode, (char)1> {
  explicit TreeNode(char name) : Name(name) {}
  ~TreeNode() {
    DeleteChildren();
    Destroyed += Name;
  }
  char Name;
  static inline std::string Destroyed;
};

// Builds "A(B(C),D)": one letter per node, children in parentheses.
TreeNode* Build(const std::string& shape) {
  std::vector<TreeNode*> open;
  TreeNode* root = nullptr;
  TreeNode* last = nullptr;
  for (char c : shape) {
    if (c == '(') {
      open.push_back(last);
    } else if (c == ')') {
      open.pop_back();
    } else if (c != ',') {
      last = new TreeNode(c);
      if (open.empty())
        root = last;
      else
        open.back()->AddChild(last);
    }
  }
  return root;
}

}  // namespace

TEST(ZTreeChained, DestroyingANodeDestroysItsSubtreeChildrenFirst) {
  struct Case {
    const char* Tree;
    const char* Order;  // each node once, after its children
  };
  const Case cases[] = {
      {"A", "A"},
      {"A(B)", "BA"},
      {"A(B,C,D)", "BCDA"},
      {"A(B(C(D)))", "DCBA"},
      {"A(B(C,D),E,F(G(H),I))", "CDBEHGIFA"},
      {"A(B(C(D),E(F)),G)", "DCFEBGA"},
  };
  for (const Case& c : cases) {
    TreeNode::Destroyed.clear();
    delete Build(c.Tree);
    EXPECT_EQ(TreeNode::Destroyed, c.Order) << c.Tree;
  }
}

TEST(ZTreeChained, DeletingOneChildKeepsTheRestLinked) {
  TreeNode* root = Build("A(B(C),D(E),F)");
  TreeNode* d = root->GetChildren().GetFirst()->GetNext();
  TreeNode::Destroyed.clear();
  d->Delete();
  EXPECT_EQ(TreeNode::Destroyed, "ED");
  std::string left;
  for (TreeNode* n = root->GetChildren().GetFirst(); n; n = n->GetNext()) left += n->Name;
  EXPECT_EQ(left, "BF");
  EXPECT_EQ(root->GetChildren().GetCount(), 2);
  EXPECT_EQ(root->GetChildren().GetLast()->GetPrevious()->Name, 'B');
  TreeNode::Destroyed.clear();
  delete root;
  EXPECT_EQ(TreeNode::Destroyed, "CBFA");
}

TEST(ZTreeChained, DeepTreesDieWithoutRecursion) {
  TreeNode* root = new TreeNode('r');
  TreeNode* node = root;
  for (int i = 0; i < 200000; ++i) {
    auto* child = new TreeNode(i % 2 ? 'x' : 'y');
    node->AddChild(child);
    if (i % 3 == 0) node->AddChild(new TreeNode('s'));
    node = child;
  }
  TreeNode::Destroyed.clear();
  delete root;
  EXPECT_EQ(TreeNode::Destroyed.size(), size_t(200000 + 66667 + 1));
  EXPECT_EQ(TreeNode::Destroyed.back(), 'r');
}
